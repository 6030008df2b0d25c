#pragma once

#include "TestConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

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

} // namespace BackendFixtures
