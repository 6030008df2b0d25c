#include "ChatConversation.h"

#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/Json.h"

#include <QHash>
#include <QJsonArray>

using namespace Qt::StringLiterals;

ChatSnippet ChatSnippet::make(QString author, QDateTime timestamp, const QString& text, QUuid id)
{
    ChatSnippet s;
    s.id = id;
    s.author = std::move(author);
    s.timestamp = std::move(timestamp);
    s.text = Graphemes::cutWithEllipsis(text, maxTextLength);
    return s;
}

std::optional<ChatSnippet> ChatSnippet::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    ChatSnippet s;
    s.id = r.uuid("id"_L1);
    s.author = r.string("author"_L1);
    s.timestamp = r.date("timestamp"_L1);
    s.text = r.string("text"_L1);
    if (!r.ok())
        return std::nullopt;
    return s;
}

QJsonObject ChatSnippet::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "author"_L1, author);
    Json::put(o, "timestamp"_L1, timestamp);
    Json::put(o, "text"_L1, text);
    return o;
}

std::optional<ChatConversation> ChatConversation::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    ChatConversation c;
    c.id = r.uuid("id"_L1);
    c.source = r.string("source"_L1);
    c.threadId = r.optString("threadId"_L1);
    c.roomName = r.optString("roomName"_L1);
    c.participants = r.stringList("participants"_L1);
    c.messageCount = r.int64("messageCount"_L1);
    c.firstMessageAt = r.date("firstMessageAt"_L1);
    c.lastMessageAt = r.date("lastMessageAt"_L1);
    c.keywords = r.stringList("keywords"_L1);
    c.summary = r.optString("summary"_L1);
    c.snippets = r.nestedList<ChatSnippet>("snippets"_L1);
    c.taskId = r.optUuid("taskId"_L1);
    if (!r.ok())
        return std::nullopt;
    return c;
}

QJsonObject ChatConversation::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "source"_L1, source);
    Json::put(o, "threadId"_L1, threadId);
    Json::put(o, "roomName"_L1, roomName);
    Json::put(o, "participants"_L1, participants);
    Json::put(o, "messageCount"_L1, messageCount);
    Json::put(o, "firstMessageAt"_L1, firstMessageAt);
    Json::put(o, "lastMessageAt"_L1, lastMessageAt);
    Json::put(o, "keywords"_L1, keywords);
    Json::put(o, "summary"_L1, summary);
    QJsonArray snippetArray;
    for (const ChatSnippet& s : snippets)
        snippetArray.append(s.toJson());
    o.insert("snippets"_L1, snippetArray);
    Json::put(o, "taskId"_L1, taskId);
    return o;
}

size_t qHash(const ChatSnippet& s, size_t seed)
{
    return qHashMulti(seed, s.id, s.author, s.timestamp, s.text);
}

size_t qHash(const ChatConversation& c, size_t seed)
{
    seed = qHashMulti(seed, c.id, c.source, c.threadId.value_or(QString()), c.roomName.value_or(QString()),
                      c.participants, c.messageCount, c.firstMessageAt, c.lastMessageAt, c.keywords,
                      c.summary.value_or(QString()), c.taskId.value_or(QUuid()));
    return qHashRange(c.snippets.cbegin(), c.snippets.cend(), seed);
}
