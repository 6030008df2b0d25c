// The chat hub's record readers. The input is one received message (UTF-16
// units, little-endian):
//   - its records are its pieces between separators, none empty, none
//     holding a separator, in order;
//   - the handshake reply is a record that QJsonDocument reads as an object,
//     and its refusal is that object's "error" text;
//   - a record read as a pushed message is a "ReceiveMessage" invocation
//     whose first argument QJsonDocument reads as an object, and the message
//     written out reads back as itself.
#include "FuzzSupport.h"
#include "TavikApp/Services/Community/ChatHubConnectionRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject asObject(const QString& record, bool* ok)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(record.toUtf8(), &error);
    *ok = error.error == QJsonParseError::NoError && document.isObject();
    return document.object();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString message = utf16le(QByteArrayView(data, qsizetype(size)));
    const QStringList records = ChatHubRecords::split(message);
    QString joined;
    for (const QString& record : records) {
        FUZZ_CHECK(!record.isEmpty() && !record.contains(ChatHubRecords::separator));
        joined += record;
    }
    QString withoutSeparators = message;
    withoutSeparators.remove(ChatHubRecords::separator);
    FUZZ_CHECK(joined == withoutSeparators);

    // The strict reader is never laxer than QJsonDocument: a reply it found is an object there too.
    const ChatHubRecords::HandshakeReply reply = ChatHubRecords::readHandshake(records);
    FUZZ_CHECK(reply.rest >= 0 && reply.rest <= records.size());
    if (reply.error || reply.rest < records.size()) {
        FUZZ_CHECK(reply.rest > 0);
        bool ok = false;
        const QJsonObject object = asObject(records.at(reply.rest - 1), &ok);
        FUZZ_CHECK(ok);
        if (reply.error)
            FUZZ_CHECK(object.value(QStringLiteral("error")).toString() == *reply.error);
    }

    for (const QString& record : records) {
        const ChatHubRecords::Incoming incoming = ChatHubRecords::read(record);
        if (incoming.kind != ChatHubRecords::Incoming::Kind::message)
            continue;
        bool ok = false;
        const QJsonObject object = asObject(record, &ok);
        FUZZ_CHECK(ok);
        FUZZ_CHECK(object.value(QStringLiteral("target")).toString() == QStringLiteral("ReceiveMessage"));
        FUZZ_CHECK(object.value(QStringLiteral("arguments")).toArray().first().isObject());
        const auto again = Api::CommunityChatMessage::fromJson(incoming.message->toJson());
        FUZZ_CHECK(again && *again == *incoming.message);
    }
    return 0;
}
