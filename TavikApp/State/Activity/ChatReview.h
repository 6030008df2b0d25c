#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class ChatConversationModel;
class ChatSnippetModel;
class RecordContext;
class TaskModel;

// What the chat review screen derives from a conversation, and its two
// writes (link and unlink, saved at once; a failed save is dropped and the
// field stays changed in the context).
namespace ChatReview {

inline constexpr qsizetype recentSnippetLimit = 50;

// The room name when the record has one (also an empty one), else "Direct message".
QString title(const ChatConversationModel& chat);
// The participants in stored order, joined with ", ".
QString participantLine(const ChatConversationModel& chat);
// "<n> messages", for every count alike.
QString messagesText(qint64 count);
// The address the open button hands to the desktop: http or https with a host.
std::optional<QUrl> openableUrl(const ChatConversationModel& chat);
// The conversation's latest snippets, latest first, at most 50.
QList<std::shared_ptr<ChatSnippetModel>> recentSnippets(RecordContext& context, const ChatConversationModel& chat);

// "Link to task" with "link" while unlinked, "Linked" with "link.circle.fill" while linked.
QString linkLabel(const ChatConversationModel& chat);
QString linkSymbol(const ChatConversationModel& chat);
QString unlinkText();

void link(RecordContext& context, ChatConversationModel& chat, const TaskModel& task);
void unlink(RecordContext& context, ChatConversationModel& chat);

} // namespace ChatReview
