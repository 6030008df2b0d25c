#include "UnlinkedRow.h"

#include "TavikApp/State/Activity/ActivityListModels.h"
#include "ActivityView.h"
#include "ReviewColumn.h"
#include "TavikApp/UI/Components/TavikListRow.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kPadX = Theme::Space::md;
constexpr qreal kPadY = Theme::Space::sm;

QFont labelFont()
{
    return Theme::font(Theme::TextStyle::body, Theme::Design::rounded, QFont::Medium);
}

QFont menuFont()
{
    return Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::DemiBold);
}

qreal line1Height()
{
    return QFontMetricsF(labelFont()).height();
}

qreal line2Height()
{
    return qMax(QFontMetricsF(Theme::caption()).height(), QFontMetricsF(menuFont()).height() + 2 * Theme::Space::xxs);
}

// The pointer is over `rect` of the view's viewport.
bool pointerOver(const QStyleOptionViewItem& option, const QRectF& rect)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view && rect.contains(view->viewport()->mapFromGlobal(QCursor::pos()));
}

} // namespace

QString UnlinkedRow::linkMenuText()
{
    return u"Link to task"_s;
}

QRectF UnlinkedRow::linkMenuRect(const QRect& rowRect)
{
    const QRectF inner = QRectF(rowRect).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const qreal top = inner.top() + line1Height() + Theme::Space::xs;
    return QRectF(inner.right() - ActivityLayout::linkMenuWidth, top, ActivityLayout::linkMenuWidth, line2Height());
}

void UnlinkedRow::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row(option.rect);
    const bool hovering = option.state & QStyle::State_MouseOver;
    if (hovering)
        TavikListRow::paintHighlight(*p, row, TavikListRow::defaultCornerRadius, Theme::leafDeep, 1);
    if ((option.state & QStyle::State_HasFocus) && ReviewList::outlinesCurrent(option.widget))
        TavikPaint::roundedSurface(*p, row.adjusted(0.5, 0.5, -0.5, -0.5), TavikListRow::defaultCornerRadius,
                                   Qt::transparent, Theme::link.opacity(0.6).current());
    const QRectF inner = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);

    // Line 1: the label, cut to one line, and the duration.
    const QFont label = labelFont();
    const QFontMetricsF fm1(label);
    const QRectF line1(inner.left(), inner.top(), inner.width(), fm1.height());
    p->setFont(Theme::body());
    const QString duration = index.data(UnlinkedSessionsModel::DurationTextRole).toString();
    const qreal durationWidth = QFontMetricsF(Theme::body()).horizontalAdvance(duration);
    p->setPen(Theme::textMuted.current());
    p->drawText(line1, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, duration);
    p->setFont(label);
    p->setPen(Theme::text.current());
    const qreal labelWidth = qMax<qreal>(0, line1.width() - durationWidth - Theme::Space::md);
    p->drawText(QRectF(line1.left(), line1.top(), labelWidth, line1.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                fm1.elidedText(OutsideText::shown(index.data(UnlinkedSessionsModel::LabelRole).toString()),
                               Qt::ElideRight, labelWidth));

    // Line 2: time and domain, then the menu button.
    const QRectF menu = linkMenuRect(option.rect);
    const QRectF line2(inner.left(), menu.top(), qMax<qreal>(0, menu.left() - Theme::Space::md - inner.left()),
                       menu.height());
    const QFont caption = Theme::caption();
    const QFontMetricsF fm2(caption);
    p->setFont(caption);
    p->setPen(Theme::textMuted.current());
    const QString time = index.data(UnlinkedSessionsModel::TimeTextRole).toString();
    const qreal timeWidth = qMin(line2.width(), fm2.horizontalAdvance(time));
    p->drawText(QRectF(line2.left(), line2.top(), timeWidth, line2.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, time);
    const qreal domainLeft = line2.left() + timeWidth + Theme::Space::md;
    const qreal domainWidth = qMax<qreal>(0, line2.right() - domainLeft);
    p->drawText(QRectF(domainLeft, line2.top(), domainWidth, line2.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                fm2.elidedText(OutsideText::shown(index.data(UnlinkedSessionsModel::DomainRole).toString()),
                               Qt::ElideRight, domainWidth));

    // The borderless pull-down: symbol, text and a small chevron in the link colour.
    if (hovering && pointerOver(option, menu))
        TavikPaint::roundedSurface(*p, menu, Theme::Radius::control, Theme::link.opacity(0.12).current(),
                                   Qt::transparent);
    const QColor tint = Theme::link.current();
    const QFont menuText = menuFont();
    const QFontMetricsF fm3(menuText);
    const qreal box = TavikSymbols::font(fm3.height() * 0.8).pixelSize();
    const qreal chevron = box * 0.8;
    const qreal contentWidth =
        box + Theme::Space::xs + fm3.horizontalAdvance(linkMenuText()) + Theme::Space::xxs + chevron;
    qreal x = menu.left() + qMax<qreal>(0, (menu.width() - contentWidth) / 2);
    TavikSymbols::paint(*p, QRectF(x, menu.center().y() - box / 2, box, box), u"link", tint);
    x += box + Theme::Space::xs;
    p->setFont(menuText);
    p->setPen(tint);
    const qreal textWidth = fm3.horizontalAdvance(linkMenuText());
    p->drawText(QRectF(x, menu.top(), textWidth + 1, menu.height()), Qt::AlignLeft | Qt::AlignVCenter, linkMenuText());
    x += textWidth + Theme::Space::xxs;
    TavikSymbols::paint(*p, QRectF(x, menu.center().y() - chevron / 2, chevron, chevron), u"chevron.down", tint);
    p->restore();
}

QSize UnlinkedRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(0, qCeil(2 * kPadY + line1Height() + Theme::Space::xs + line2Height()));
}

bool UnlinkedRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QRectF menu = linkMenuRect(option.rect);
    if (mouse->button() != Qt::LeftButton || !menu.contains(mouse->position()))
        return false;
    // The press is taken too, so it does not start anything else on the row.
    if (event->type() == QEvent::MouseButtonRelease)
        Q_EMIT linkMenuRequested(index, menu.toAlignedRect());
    return true;
}
