#pragma once

#include "TavikApp/Services/Api/ApiCommunityRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QPainterPath>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUuid>
#include <optional>

// The chat's message list: its layout constants, the grouping, system and
// own-message rules, the bubbles' corners, the list model and its painting
// delegate.
namespace ChatLayout {

inline constexpr qreal bubbleMaxWidth = 460;
inline constexpr qreal oppositeSideMinGutter = 40;

// Who "me" is, read from the community identity once (the user defaults
// are read from the file on every call, so never per paint).
struct Identity
{
    std::optional<QUuid> profileId;
    QString ownName; // trimmed, lower-cased; empty: nobody by name

    static Identity read();
};

// Exact nickname equality and less than 300 s after the message above.
bool isGrouped(const QList<Api::CommunityChatMessage>& messages, int index);
bool isSystem(const Api::CommunityChatMessage& message);
bool isMine(const Api::CommunityChatMessage& message, const Identity& identity);

struct Radii
{
    qreal topLeading;
    qreal bottomLeading;
    qreal bottomTrailing;
    qreal topTrailing;
    bool operator==(const Radii&) const = default;
};
Radii bubbleRadii(bool mine);
// A rounded rectangle with its own radius at each corner (left to right).
QPainterPath roundedPath(const QRectF& rect, const Radii& radii);

// "HH:mm" in the Korean locale, local time.
QString timeText(const QDateTime& sentAt);

// The messages on show, in order of `sentAt`, each id once.
class MessageModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { groupedRole = Qt::UserRole + 1, systemRole, mineRole, timeRole, nicknameRole, idRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<Api::CommunityChatMessage>& messages() const { return m_messages; }
    // Sorted by `sentAt` (stable); duplicates are kept, as the server gave them.
    void replaceAll(QList<Api::CommunityChatMessage> messages);
    // Nothing when the id is on show; else after every message not later than it.
    void append(const Api::CommunityChatMessage& message);
    void setIdentity(Identity identity);
    const Identity& identity() const { return m_identity; }

    // The height the delegate measured for a row at this width, or -1. A
    // row's entry goes whenever what it depends on may change (its row
    // above, the identity), so a relayout of a long list measures nothing
    // and asks no row's data.
    int cachedHeight(int row, int width) const;
    void cacheHeight(int row, int width, int height) const;

private:
    void forgetHeights(int from, int to);

    QList<Api::CommunityChatMessage> m_messages;
    QSet<QUuid> m_ids;
    Identity m_identity;
    mutable QList<int> m_heights; // one per row, -1 when not measured
    mutable int m_heightsWidth = -1;
};

// Paints one row: a system capsule, or a bubble with its name and time lines.
class BubbleDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

};

} // namespace ChatLayout
