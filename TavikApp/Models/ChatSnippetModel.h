#pragma once

#include "TavikApp/Models/Store/Record.h"

class ChatConversationModel;

// One captured chat message of a conversation.
class ChatSnippetModel : public Record
{
public:
    struct F
    {
        enum : int { id, author, timestamp, text, conversation };
    };
    static const RecordClass& description();
    ChatSnippetModel() : Record(description()) {}

    // `text` is cut to ChatSnippet::maxTextLength characters plus "…".
    static std::shared_ptr<ChatSnippetModel> make(QString author, QDateTime timestamp, const QString& text);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, author, setAuthor, F::author)
    TAVIK_FIELD(QDateTime, timestamp, setTimestamp, F::timestamp)
    TAVIK_FIELD(QString, text, setText, F::text)

    std::shared_ptr<ChatConversationModel> conversation() const;
    void setConversation(const std::shared_ptr<ChatConversationModel>& conversation);
};
