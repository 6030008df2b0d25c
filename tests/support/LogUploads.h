#pragma once

#include "TestBackend.h"

#include <QJsonArray>
#include <QStringList>

// What the log service uploaded to a TestBackend: POST <base>/app-logs requests.
namespace LogUploads {

inline QList<TestBackend::Request> requests(const TestBackend& backend)
{
    return backend.requests(backend.baseUrl().path() + QStringLiteral("/app-logs"));
}

inline QList<QJsonObject> entries(const TestBackend::Request& request)
{
    QList<QJsonObject> out;
    for (const QJsonValue& value : request.json().value(QStringLiteral("entries")).toArray())
        out.append(value.toObject());
    return out;
}

inline QList<QJsonObject> entries(const TestBackend& backend)
{
    QList<QJsonObject> out;
    for (const TestBackend::Request& request : requests(backend))
        out.append(entries(request));
    return out;
}

inline QStringList values(const QList<QJsonObject>& entries, const QString& key)
{
    QStringList out;
    for (const QJsonObject& entry : entries)
        out.append(entry.value(key).toString());
    return out;
}

} // namespace LogUploads
