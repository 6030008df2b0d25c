#include "ChatReview.h"

#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Utils/UrlText.h"

using namespace Qt::StringLiterals;

namespace ChatReview {

QString title(const ChatConversationModel& chat)
{
    return chat.roomName().value_or(u"Direct message"_s);
}

QString participantLine(const ChatConversationModel& chat)
{
    return chat.participants().join(u", "_s);
}

QString messagesText(qint64 count)
{
    return QString::number(count) + u" messages"_s;
}

std::optional<QUrl> openableUrl(const ChatConversationModel& chat)
{
    return webUrlFromText(chat.chatUrl());
}

QList<std::shared_ptr<ChatSnippetModel>> recentSnippets(RecordContext& context, const ChatConversationModel& chat)
{
    return context.fetch<ChatSnippetModel>(
        FetchDescriptor{Where::refersTo(u"conversation"_s, &chat), {{u"timestamp"_s, false}}, recentSnippetLimit});
}

QString linkLabel(const ChatConversationModel& chat)
{
    return chat.taskId() ? u"Linked"_s : u"Link to task"_s;
}

QString linkSymbol(const ChatConversationModel& chat)
{
    return chat.taskId() ? u"link.circle.fill"_s : u"link"_s;
}

QString unlinkText()
{
    return u"Unlink"_s;
}

void link(RecordContext& context, ChatConversationModel& chat, const TaskModel& task)
{
    chat.setTaskId(task.id());
    context.save();
}

void unlink(RecordContext& context, ChatConversationModel& chat)
{
    chat.setTaskId(std::nullopt);
    context.save();
}

} // namespace ChatReview
