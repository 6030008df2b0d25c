#pragma once

#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"

// Every stored conversation, latest message first, as the chat list shows
// them: it follows every commit and keeps the order as captures move rows.
class ChatListModel : public TypedRecordListModel<ChatConversationModel>
{
public:
    enum Role { TitleRole = Qt::UserRole + 1, ParticipantsRole, UrlRole, PkRole };

    explicit ChatListModel(RecordContext& context, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The row of the record with that persistent id; -1 when not listed.
    int rowOfPk(qint64 pk) const;
};
