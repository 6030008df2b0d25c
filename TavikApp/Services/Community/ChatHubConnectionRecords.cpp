#include "ChatHubConnectionRecords.h"

#include "TavikAppCore/Support/JsonTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ChatHubRecords {

namespace {

QString record(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + separator;
}

} // namespace

QString handshake()
{
    return record(QJsonObject{{u"protocol"_s, u"json"_s}, {u"version"_s, 1}});
}

QString ping()
{
    return record(QJsonObject{{u"type"_s, 6}});
}

QString sendMessage(const QString& text)
{
    return record(QJsonObject{{u"type"_s, 1}, {u"target"_s, u"SendMessage"_s}, {u"arguments"_s, QJsonArray{text}}});
}

QStringList split(const QString& message)
{
    return message.split(separator, Qt::SkipEmptyParts);
}

HandshakeReply readHandshake(const QStringList& records)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QByteArray bytes = records[i].toUtf8();
        const auto tree = Json::Tree::parse(bytes);
        if (!tree || tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object)
            continue;
        const Json::Object object(&*tree, Json::Tree::root());
        HandshakeReply reply{.rest = i + 1};
        if (const auto error = object.find("error"_L1); error && error->isString())
            reply.error = error->toString();
        return reply;
    }
    return {.rest = records.size()};
}

Incoming read(const QString& record)
{
    const QByteArray bytes = record.toUtf8();
    const auto tree = Json::Tree::parse(bytes);
    if (!tree || tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object)
        return {};
    const Json::Object object(&*tree, Json::Tree::root());
    const auto type = object.find("type"_L1);
    const std::optional<qint64> kind = type ? type->toInt64() : std::nullopt;
    if (!kind)
        return {};
    switch (*kind) {
    case 6: return {.kind = Incoming::Kind::ping};
    case 7: return {.kind = Incoming::Kind::close};
    case 1: break;
    default: return {};
    }
    const auto target = object.find("target"_L1);
    if (!target || !target->isString() || target->toString() != "ReceiveMessage"_L1)
        return {};
    const auto arguments = object.find("arguments"_L1);
    if (!arguments || arguments->type() != QJsonValue::Array)
        return {};
    std::optional<Api::CommunityChatMessage> message;
    arguments->forEachElement([&](const Json::Value& first) {
        if (first.type() == QJsonValue::Object)
            message = Api::CommunityChatMessage::fromJson(first.toObject());
        return false;
    });
    if (!message)
        return {};
    return {.kind = Incoming::Kind::message, .message = std::move(message)};
}

} // namespace ChatHubRecords
