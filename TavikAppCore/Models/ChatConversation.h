#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// One message excerpt of a collected chat conversation.
struct ChatSnippet
{
    static constexpr qsizetype maxTextLength = 500; // characters (grapheme clusters)

    QUuid id = QUuid::createUuid();
    QString author;
    QDateTime timestamp;
    QString text;

    // Cuts `text` to maxTextLength characters plus "…"; a snippet read from
    // JSON or assigned later keeps its text as it is.
    static ChatSnippet make(QString author, QDateTime timestamp, const QString& text, QUuid id = QUuid::createUuid());

    bool operator==(const ChatSnippet&) const = default;

    static std::optional<ChatSnippet> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

// One collected chat thread.
struct ChatConversation
{
    QUuid id = QUuid::createUuid();
    QString source = QStringLiteral("google_chat");
    std::optional<QString> threadId;
    std::optional<QString> roomName;
    QStringList participants;
    qint64 messageCount = 0;
    QDateTime firstMessageAt;
    QDateTime lastMessageAt;
    QStringList keywords;
    std::optional<QString> summary;
    QList<ChatSnippet> snippets;
    std::optional<QUuid> taskId;

    bool operator==(const ChatConversation&) const = default;

    static std::optional<ChatConversation> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

size_t qHash(const ChatSnippet& snippet, size_t seed = 0);
size_t qHash(const ChatConversation& conversation, size_t seed = 0);
