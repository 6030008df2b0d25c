#include "ChatListModel.h"

#include "TavikApp/State/Activity/ChatReview.h"

using namespace Qt::StringLiterals;

ChatListModel::ChatListModel(RecordContext& context, QObject* parent)
    : TypedRecordListModel(context, FetchDescriptor{Where::all(), {{u"lastMessageAt"_s, false}}}, parent)
{
}

QVariant ChatListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChatConversationModel& chat = *at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case TitleRole: return ChatReview::title(chat);
    case ParticipantsRole: return ChatReview::participantLine(chat);
    case UrlRole: {
        const auto url = ChatReview::openableUrl(chat);
        return url ? QVariant(*url) : QVariant();
    }
    case PkRole: return chat.persistentId();
    default: return {};
    }
}

int ChatListModel::rowOfPk(qint64 pk) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (recordAt(row)->persistentId() == pk)
            return row;
    }
    return -1;
}
