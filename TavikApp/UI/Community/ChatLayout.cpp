#include "ChatLayout.h"

#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/OutsideText.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ChatLayout {

namespace {

QString folded(const QString& text)
{
    return text.trimmed().toLower();
}

// Row geometry shared by painting and sizing.
constexpr qreal sideInset = Theme::Layout::sectionSpacing;
constexpr qreal rowSpacing = Theme::Space::md;

QFont nameFont()
{
    return Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::DemiBold);
}

QFont timeFont()
{
    return Theme::font(Theme::TextStyle::caption2, Theme::Design::rounded);
}

QFont systemFont()
{
    return Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::Medium);
}

struct Geometry
{
    bool system = false;
    bool mine = false;
    bool nameLine = false;
    qreal top = 0;    // space above the row's content
    QRectF name;      // name line
    QRectF bubble;    // bubble (or capsule)
    QRectF text;      // body text inside it
    QRectF time;      // time line
    qreal height = 0; // whole row
};

Geometry layoutRow(const QModelIndex& index, qreal width)
{
    Geometry g;
    g.system = index.data(MessageModel::systemRole).toBool();
    const bool grouped = index.data(MessageModel::groupedRole).toBool();
    const QString body = OutsideText::shown(index.data(Qt::DisplayRole).toString());
    const qreal inner = std::max<qreal>(1, width - 2 * sideInset);
    const int first = index.row() == 0 ? 0 : int(rowSpacing);
    if (g.system) {
        const QFontMetricsF fm(systemFont());
        const qreal maxText = std::max<qreal>(1, inner - 2 * Theme::Space::xl);
        const QRectF text =
            fm.boundingRect(QRectF(0, 0, maxText, 1e6), Qt::TextWordWrap | Qt::AlignHCenter, body);
        const qreal w = std::min(maxText, text.width()) + 2 * Theme::Space::xl;
        const qreal h = text.height() + 2 * Theme::Space::xs;
        g.top = first + Theme::Space::xs;
        g.bubble = QRectF(sideInset + (inner - w) / 2, g.top, w, h);
        g.text = g.bubble.adjusted(Theme::Space::xl, Theme::Space::xs, -Theme::Space::xl, -Theme::Space::xs);
        g.height = g.bubble.bottom() + Theme::Space::xs;
        return g;
    }
    g.mine = index.data(MessageModel::mineRole).toBool();
    g.nameLine = !g.mine && !grouped;
    g.top = first + (grouped ? 0 : Theme::Space::xs);
    const qreal column = std::max<qreal>(1, std::min(bubbleMaxWidth, inner - oppositeSideMinGutter));
    const qreal left = sideInset;
    const qreal right = sideInset + inner;
    qreal y = g.top;
    if (g.nameLine) {
        const QFontMetricsF fm(nameFont());
        const qreal x = left + Theme::Space::xs;
        g.name = QRectF(x, y, column - 2 * Theme::Space::xs, fm.height());
        y = g.name.bottom() + Theme::Space::xxs;
    }
    const QFontMetricsF fm(Theme::body());
    const qreal maxText = std::max<qreal>(1, column - 2 * Theme::Space::xl);
    const QRectF text = fm.boundingRect(QRectF(0, 0, maxText, 1e6), Qt::TextWordWrap, body);
    const qreal w = std::min(maxText, std::ceil(text.width())) + 2 * Theme::Space::xl;
    const qreal h = std::ceil(text.height()) + 2 * Theme::Space::md;
    g.bubble = QRectF(g.mine ? right - w : left, y, w, h);
    g.text = g.bubble.adjusted(Theme::Space::xl, Theme::Space::md, -Theme::Space::xl, -Theme::Space::md);
    y = g.bubble.bottom() + Theme::Space::xxs;
    const QFontMetricsF tm(timeFont());
    const qreal timeWidth = column - 2 * Theme::Space::sm;
    g.time = QRectF(g.mine ? right - Theme::Space::sm - timeWidth : left + Theme::Space::sm, y, timeWidth, tm.height());
    g.height = g.time.bottom();
    return g;
}

} // namespace

Identity Identity::read()
{
    Identity identity;
    identity.profileId = CommunityIdentity::myProfileId();
    if (identity.profileId)
        return identity;
    std::optional<QString> name = CommunityIdentity::myNickname();
    if (!name)
        name = UserDefaults::string(CommunityIdentity::displayNameKey);
    if (!name) {
        const QString email = CommunityIdentity::resolveEmail();
        const qsizetype at = email.indexOf(u'@');
        name = at < 0 ? email : email.left(at);
    }
    identity.ownName = folded(*name);
    return identity;
}

bool isGrouped(const QList<Api::CommunityChatMessage>& messages, int index)
{
    if (index <= 0 || index >= messages.size())
        return false;
    const Api::CommunityChatMessage& above = messages.at(index - 1);
    const Api::CommunityChatMessage& message = messages.at(index);
    return message.nickname() == above.nickname() && above.sentAt.msecsTo(message.sentAt) < 300'000;
}

bool isSystem(const Api::CommunityChatMessage& message)
{
    if (message.type) {
        const QString type = folded(*message.type);
        if (type == u"system"_s)
            return true;
        if (type == u"user"_s)
            return false;
    }
    const QString name = folded(message.nickname());
    return name == u"system"_s || name == u"시스템"_s || name == u"공지"_s;
}

bool isMine(const Api::CommunityChatMessage& message, const Identity& identity)
{
    if (identity.profileId)
        return message.authorId == *identity.profileId;
    return !identity.ownName.isEmpty() && folded(message.nickname()) == identity.ownName;
}

Radii bubbleRadii(bool mine)
{
    constexpr qreal R = Theme::Radius::emphasis;
    constexpr qreal S = Theme::Space::xs;
    return mine ? Radii{R, R, S, R} : Radii{R, S, R, R};
}

QPainterPath roundedPath(const QRectF& r, const Radii& radii)
{
    QPainterPath path;
    const qreal tl = radii.topLeading, tr = radii.topTrailing, br = radii.bottomTrailing, bl = radii.bottomLeading;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QString timeText(const QDateTime& sentAt)
{
    static const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    return korean.toString(sentAt.toLocalTime(), u"HH:mm"_s);
}

int MessageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant MessageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const Api::CommunityChatMessage& message = m_messages.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return message.body;
    case groupedRole: return isGrouped(m_messages, index.row());
    case systemRole: return isSystem(message);
    case mineRole: return isMine(message, m_identity);
    case timeRole: return timeText(message.sentAt);
    case nicknameRole: return message.nickname();
    case idRole: return message.id;
    default: return {};
    }
}

void MessageModel::replaceAll(QList<Api::CommunityChatMessage> messages)
{
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto& a, const auto& b) { return a.sentAt < b.sentAt; });
    beginResetModel();
    m_messages = std::move(messages);
    m_ids.clear();
    for (const Api::CommunityChatMessage& message : m_messages)
        m_ids.insert(message.id);
    m_heights = QList<int>(m_messages.size(), -1);
    endResetModel();
}

void MessageModel::append(const Api::CommunityChatMessage& message)
{
    if (m_ids.contains(message.id))
        return;
    const auto at = std::upper_bound(m_messages.cbegin(), m_messages.cend(), message.sentAt,
                                     [](const QDateTime& time, const auto& m) { return time < m.sentAt; });
    const int row = int(at - m_messages.cbegin());
    beginInsertRows({}, row, row);
    m_messages.insert(row, message);
    m_ids.insert(message.id);
    m_heights.insert(row, -1);
    endInsertRows();
    // The row below may join or leave the new row's run (or stop being first).
    if (row + 1 < m_messages.size()) {
        forgetHeights(row + 1, row + 1);
        const QModelIndex below = index(row + 1);
        emit dataChanged(below, below);
    }
}

void MessageModel::setIdentity(Identity identity)
{
    if (identity.profileId == m_identity.profileId && identity.ownName == m_identity.ownName)
        return;
    m_identity = std::move(identity);
    forgetHeights(0, int(m_messages.size()) - 1);
    if (!m_messages.isEmpty())
        emit dataChanged(index(0), index(int(m_messages.size()) - 1));
}

int MessageModel::cachedHeight(int row, int width) const
{
    return width == m_heightsWidth && row >= 0 && row < m_heights.size() ? m_heights.at(row) : -1;
}

void MessageModel::cacheHeight(int row, int width, int height) const
{
    if (width != m_heightsWidth) {
        m_heights.fill(-1, m_messages.size());
        m_heightsWidth = width;
    }
    if (row >= 0 && row < m_heights.size())
        m_heights[row] = height;
}

void MessageModel::forgetHeights(int from, int to)
{
    for (int row = std::max(from, 0); row <= to && row < m_heights.size(); ++row)
        m_heights[row] = -1;
}

void BubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Geometry g = layoutRow(index, option.rect.width());
    const QString body = OutsideText::shown(index.data(Qt::DisplayRole).toString());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(option.rect.topLeft());
    if (g.system) {
        const qreal r = g.bubble.height() / 2;
        painter->setPen(QPen(Theme::border.current(), 1));
        painter->setBrush(Theme::surfaceSoft.current());
        painter->drawRoundedRect(g.bubble.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        painter->setFont(systemFont());
        painter->setPen(Theme::textMuted.current());
        painter->drawText(g.text, Qt::TextWordWrap | Qt::AlignHCenter, body);
        painter->restore();
        return;
    }
    if (g.nameLine) {
        painter->setFont(nameFont());
        painter->setPen(Theme::leafDeep.current());
        const QString name = OutsideText::shown(index.data(MessageModel::nicknameRole).toString());
        painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(nameFont()).elidedText(name, Qt::ElideRight, g.name.width()));
    }
    const QPainterPath path = roundedPath(g.bubble.adjusted(0.5, 0.5, -0.5, -0.5), bubbleRadii(g.mine));
    painter->setPen(QPen((g.mine ? Theme::leafDeep.opacity(0.32) : Theme::border).current(), 1));
    painter->setBrush((g.mine ? Theme::leafDeep.opacity(0.16) : Theme::surface).current());
    painter->drawPath(path);
    painter->setFont(Theme::body());
    painter->setPen(Theme::text.current());
    painter->drawText(g.text, Qt::TextWordWrap, body);
    painter->setFont(timeFont());
    painter->setPen(Theme::textMuted.current());
    painter->drawText(g.time, (g.mine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                      index.data(MessageModel::timeRole).toString());
    painter->restore();
}

QSize BubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width() > 0 ? option.rect.width() : 600;
    const auto* model = qobject_cast<const MessageModel*>(index.model());
    if (const int cached = model ? model->cachedHeight(index.row(), width) : -1; cached >= 0)
        return QSize(width, cached);
    const int height = int(std::ceil(layoutRow(index, width).height));
    if (model)
        model->cacheHeight(index.row(), width, height);
    return QSize(width, height);
}

} // namespace ChatLayout
