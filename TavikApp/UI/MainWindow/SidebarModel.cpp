#include "SidebarModel.h"

#include "TavikApp/UI/Components/TavikAssetImage.h"
#include "TavikApp/UI/Components/TavikIllustration.h"
#include "TavikApp/UI/Components/TavikNavLabel.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QAbstractItemView>
#include <QPainter>

using namespace Qt::StringLiterals;
using Item = ContentView::SidebarItem;

namespace {

constexpr qreal rowGap = 2;

QFont groupFont()
{
    return Theme::font(Theme::TextStyle::caption, Theme::Design::standard, QFont::DemiBold);
}

qreal headerTextHeight()
{
    return QFontMetricsF(Theme::title()).height() + Theme::Space::xxs + QFontMetricsF(Theme::caption()).height();
}

// Above and below the header's mascot, and above a group's title.
qreal headerPadding(bool tight)
{
    return tight ? Theme::Space::xs : Theme::Space::md;
}

qreal groupTop(bool tight)
{
    return tight ? Theme::Space::xs : Theme::Space::lg;
}

// Every destination's label is as tall: its icon square or its text line.
int labelHeight()
{
    return TavikNavLabel::sizeFor(QString()).height();
}

} // namespace

const QList<SidebarModel::Destination>& SidebarModel::destinations()
{
    static const QList<Destination> list{
        {Item::today, u"업무"_s, u"오늘"_s, u"sun.max.fill"_s},
        {Item::tasks, u"업무"_s, u"할 일"_s, u"checklist.checked"_s},
        {Item::meetings, u"업무"_s, u"회의록"_s, u"mic.fill"_s},
        {Item::report, u"업무"_s, u"오늘 보고"_s, u"doc.text.magnifyingglass"_s},
        {Item::board, u"커뮤니티"_s, u"게시판"_s, u"list.bullet.rectangle.portrait.fill"_s},
        {Item::chat, u"커뮤니티"_s, u"채팅"_s, u"bubble.left.and.bubble.right.fill"_s},
        {Item::memos, u"도구"_s, u"메모장"_s, u"note.text"_s},
        {Item::sharedDrive, u"도구"_s, u"파일"_s, u"folder.fill"_s},
        {Item::notifications, u"도구"_s, u"알림"_s, u"bell"_s},
        {Item::illustrations, u"시스템"_s, u"일러스트 보기"_s, u"photo.on.rectangle.angled"_s},
        {Item::settings, u"시스템"_s, u"설정"_s, u"gearshape.fill"_s},
        {Item::manual, u"시스템"_s, u"도움말"_s, u"questionmark.circle.fill"_s},
    };
    return list;
}

QString SidebarModel::label(Item item)
{
    for (const Destination& d : destinations()) {
        if (d.item == item)
            return d.label;
    }
    return {};
}

SidebarModel::SidebarModel(QObject* parent) : QAbstractListModel(parent)
{
    m_rows.append({Kind::header, title, std::nullopt, {}});
    QString group;
    for (const Destination& d : destinations()) {
        if (d.group != group) {
            group = d.group;
            m_rows.append({Kind::group, group, std::nullopt, {}});
        }
        m_rows.append({Kind::destination, d.label, d.item, d.symbol});
    }
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    const bool bell = row.item == Item::notifications;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return row.text;
    case KindRole: return int(row.kind);
    case DestinationRole: return row.item ? QVariant(int(*row.item)) : QVariant();
    case SymbolRole: return bell && m_unread > 0 ? u"bell.badge.fill"_s : row.symbol;
    case BadgeRole: return bell && m_unread > 0 ? QVariant(m_unread) : QVariant();
    default: return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || m_rows.at(index.row()).kind != Kind::destination)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int SidebarModel::rowOf(Item item) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).item == item)
            return row;
    }
    return -1;
}

std::optional<Item> SidebarModel::itemAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).item : std::nullopt;
}

void SidebarModel::setUnreadCount(int count)
{
    if (count == m_unread)
        return;
    m_unread = count;
    const QModelIndex bell = index(rowOf(Item::notifications));
    Q_EMIT dataChanged(bell, bell, {SymbolRole, BadgeRole});
}

QFont SidebarDelegate::badgeFont()
{
    return Theme::font(Theme::TextStyle::caption, Theme::Design::standard, QFont::Bold);
}

QRectF SidebarDelegate::badgeRect(const QRectF& row, int count)
{
    const QFontMetricsF fm(badgeFont());
    const QSizeF size(fm.horizontalAdvance(QString::number(count)) + 2 * Theme::Space::sm,
                      fm.height() + 2 * Theme::Space::xxs);
    return QRectF(
        QPointF(row.right() - TavikNavLabel::horizontalPadding - size.width(), row.center().y() - size.height() / 2),
        size);
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {option.rect.width(), rowHeight(index, m_tight)};
}

int SidebarDelegate::rowHeight(const QModelIndex& index, bool tight)
{
    switch (SidebarModel::Kind(index.data(SidebarModel::KindRole).toInt())) {
    case SidebarModel::Kind::header:
        return int(std::ceil(qMax(mascotSize, headerTextHeight()) + 2 * headerPadding(tight)));
    case SidebarModel::Kind::group:
        return int(std::ceil(QFontMetricsF(groupFont()).height() + groupTop(tight) + Theme::Space::xs));
    case SidebarModel::Kind::destination: return labelHeight() + int(2 * (tight ? 0 : rowGap));
    }
    return 0;
}

void SidebarDelegate::setTight(bool tight)
{
    if (tight == m_tight)
        return;
    m_tight = tight;
    if (auto* view = qobject_cast<QAbstractItemView*>(parent()))
        view->doItemsLayout();
}

QRectF SidebarDelegate::labelRect(const QRect& row)
{
    const qreal gap = qMax<qreal>(0, (row.height() - labelHeight()) / 2.0);
    return QRectF(row).adjusted(Theme::Space::md, gap, -Theme::Space::md, -gap);
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind = SidebarModel::Kind(index.data(SidebarModel::KindRole).toInt());
    const QRectF rect = QRectF(option.rect).adjusted(Theme::Space::md, 0, -Theme::Space::md, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case SidebarModel::Kind::header: {
        const QRectF inner = rect.adjusted(0, headerPadding(m_tight), 0, -headerPadding(m_tight));
        const QRectF mascot(inner.left(), inner.center().y() - mascotSize / 2, mascotSize, mascotSize);
        TavikAssetImage::paint(*painter, mascot, toRaw(TavikIllustration::wave), mascotSize);
        const qreal textHeight = headerTextHeight();
        const qreal left = mascot.right() + Theme::Layout::rowSpacing;
        const QFontMetricsF title(Theme::title());
        QRectF line(left, inner.center().y() - textHeight / 2, inner.right() - left, title.height());
        painter->setFont(Theme::title());
        painter->setPen(Theme::text.current());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          title.elidedText(SidebarModel::title, Qt::ElideRight, line.width()));
        const QFontMetricsF caption(Theme::caption());
        line = QRectF(left, line.bottom() + Theme::Space::xxs, line.width(), caption.height());
        painter->setFont(Theme::caption());
        painter->setPen(Theme::textMuted.current());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          caption.elidedText(SidebarModel::tagline, Qt::ElideRight, line.width()));
        break;
    }
    case SidebarModel::Kind::group: {
        painter->setFont(groupFont());
        painter->setPen(Theme::textMuted.current());
        const QRectF text = rect.adjusted(TavikNavLabel::horizontalPadding, groupTop(m_tight), 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
        break;
    }
    case SidebarModel::Kind::destination: {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QRectF label = labelRect(option.rect);
        // The window's accent (leafDeep) and text, resolved for this paint.
        QPalette tinted = option.palette;
        tinted.setColor(QPalette::Highlight, Theme::leafDeep.current());
        tinted.setColor(QPalette::WindowText, Theme::text.current());
        TavikNavLabel::paint(*painter, label, index.data().toString(), index.data(SidebarModel::SymbolRole).toString(),
                             selected, tinted);
        const QVariant badge = index.data(SidebarModel::BadgeRole);
        if (badge.isValid()) {
            const QRectF capsule = badgeRect(label, badge.toInt());
            painter->setPen(Qt::NoPen);
            painter->setBrush(Theme::danger.current());
            painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter->setPen(Theme::onAccent.current());
            painter->setFont(badgeFont());
            painter->drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, QString::number(badge.toInt()));
        }
        break;
    }
    }
    painter->restore();
}
