#pragma once

#include "TavikApp/Services/Api/ApiCommunityRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The chat hub's wire records (JSON text objects, each ended by U+001E),
// without any connection: what ChatHubConnection sends, and how it reads
// what the hub sends. Pure functions, callable from any thread.
namespace ChatHubRecords {

inline constexpr QChar separator = QChar(0x1E);

// One outgoing record: compact JSON text and the separator.
QString handshake();                      // {"protocol":"json","version":1}
QString ping();                           // {"type":6}
QString sendMessage(const QString& text); // invocation of "SendMessage" with the text

// The records of one received message: the text split at every separator,
// empty pieces dropped. A record is never joined across messages.
QStringList split(const QString& message);

// The hub's answer to the handshake among the records of its first message.
struct HandshakeReply
{
    // The hub's refusal ("error" holding a text); absent: accepted.
    std::optional<QString> error;
    // Index of the first record after the reply (the ones to dispatch).
    qsizetype rest = 0;

    bool operator==(const HandshakeReply&) const = default;
};
// The first record that is a JSON object is the reply; records before it
// that are no object are skipped. No record at all accepts.
HandshakeReply readHandshake(const QStringList& records);

// What one received record asks for.
struct Incoming
{
    enum class Kind { ignored, message, ping, close };
    Kind kind = Kind::ignored;
    std::optional<Api::CommunityChatMessage> message; // with `message`

    bool operator==(const Incoming&) const = default;
};
// An object with an integer "type": 1 with target "ReceiveMessage" and a
// first argument that reads as a chat message, 6, or 7. Anything else,
// a message that does not read included, is ignored.
Incoming read(const QString& record);

} // namespace ChatHubRecords
