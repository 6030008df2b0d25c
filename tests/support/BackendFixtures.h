#pragma once

#include "TestConfig.h"

#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QUuid>

// tests/fixtures/backend/records.json: one JSON object per backend record
// type ("TaskPayload", ...), every field present, as the backend writes it.
namespace BackendFixtures {

inline QJsonObject record(const QString& type)
{
    QFile file(QStringLiteral(TAVIK_TEST_DATA_DIR "/backend/records.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("records.json is missing");
    return QJsonDocument::fromJson(file.readAll()).object().value(type).toObject();
}

inline QByteArray bytes(const QString& type)
{
    return QJsonDocument(record(type)).toJson(QJsonDocument::Compact);
}

// tests/fixtures/sync/snapshot/<path>.json: the backend's answer to GET <path>.
inline QByteArray snapshot(const QString& path)
{
    QFile file(QStringLiteral(TAVIK_TEST_DATA_DIR "/sync/snapshot/") + path + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("snapshot fixture %s is missing", qPrintable(path));
    return file.readAll();
}

// An answer to GET "activity-sessions": `count` sessions a minute apart on
// pages of their own (https://example.com/<n>), their ids in the order sent.
inline QByteArray sessionList(int count, QList<QUuid>* ids = nullptr)
{
    QByteArray body = "[";
    const QDateTime start = *IsoDate::parse(QStringLiteral("2024-05-01T00:00:00Z"));
    for (int i = 0; i < count; ++i) {
        const QUuid id = QUuid::createUuid();
        if (ids)
            ids->append(id);
        body += (i ? "," : "")
            + QStringLiteral(R"({"id":"%1","appName":"Google Chrome","url":"https://example.com/%2",)"
                             R"("domain":"example.com","title":"페이지 %2","startTime":"%3",)"
                             R"("endTime":"%4","duration":50,"isFiltered":false})")
                  .arg(UuidText::format(id))
                  .arg(i)
                  .arg(IsoDate::format(start.addSecs(60 * i)), IsoDate::format(start.addSecs(60 * i + 50)))
                  .toUtf8();
    }
    return body + "]";
}

} // namespace BackendFixtures
