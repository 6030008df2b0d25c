#include "ChatSnippetModel.h"

#include "ChatConversationModel.h"
#include "TavikAppCore/Models/ChatConversation.h"
#include "TavikAppCore/Support/Graphemes.h"

using namespace Qt::StringLiterals;

const RecordClass& ChatSnippetModel::description()
{
    static const RecordClass cls(
        u"ChatSnippetModel"_s,
        {
            Fields::uuid(u"id"_s).unique(),
            Fields::text(u"author"_s),
            Fields::date(u"timestamp"_s),
            Fields::text(u"text"_s),
            Fields::toOne(u"conversation"_s, u"ChatConversationModel"_s),
        },
        [] { return RecordClass::make<ChatSnippetModel>(); },
        {{u"conversation"_s, u"timestamp"_s}, {u"timestamp"_s}});
    return cls;
}

std::shared_ptr<ChatSnippetModel> ChatSnippetModel::make(QString author, QDateTime timestamp, const QString& text)
{
    auto r = std::make_shared<ChatSnippetModel>();
    r->setId(QUuid::createUuid());
    r->setAuthor(author);
    r->setTimestamp(timestamp);
    r->setText(Graphemes::cutWithEllipsis(text, ChatSnippet::maxTextLength));
    return r;
}


std::shared_ptr<ChatConversationModel> ChatSnippetModel::conversation() const
{
    return ref<ChatConversationModel>(F::conversation);
}

void ChatSnippetModel::setConversation(const std::shared_ptr<ChatConversationModel>& conversation)
{
    setReference(F::conversation, conversation);
}
