#include "ChatRow.h"

#include "ChatListModel.h"
#include "ReviewColumn.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikListRow.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kPadX = Theme::Space::md;
constexpr qreal kPadY = Theme::Space::sm;
constexpr qreal kIconSize = 28;
const QString kSymbol = u"bubble.left.and.bubble.right.fill"_s;

qreal iconReach()
{
    return kIconSize + TavikIcon::metrics(kIconSize).leafShift;
}

qreal buttonSide()
{
    return Theme::Layout::iconButton + 2 * TavikIconButton::outerSpacing;
}

QFont titleFont()
{
    return Theme::font(Theme::TextStyle::body, Theme::Design::rounded, QFont::DemiBold);
}

} // namespace

QString ChatRow::openButtonText()
{
    return u"Chrome에서 채팅 열기"_s;
}

QRectF ChatRow::openButtonRect(const QRect& rowRect)
{
    const QRectF inner = QRectF(rowRect).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const qreal side = buttonSide();
    return QRectF(inner.right() - side, inner.top(), side, side)
        .adjusted(TavikIconButton::outerSpacing, TavikIconButton::outerSpacing, -TavikIconButton::outerSpacing,
                  -TavikIconButton::outerSpacing);
}

void ChatRow::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = TavikListRow::defaultCornerRadius;
    if (option.state & QStyle::State_Selected)
        TavikPaint::roundedSurface(*p, row, radius, Theme::leafDeep.opacity(0.16).current(),
                                   Theme::leafDeep.opacity(0.3).current());
    else if (option.state & QStyle::State_MouseOver)
        TavikListRow::paintHighlight(*p, row, radius, Theme::leafDeep, 1);
    if ((option.state & QStyle::State_HasFocus) && ReviewList::outlinesCurrent(option.widget))
        TavikPaint::roundedSurface(*p, row, radius, Qt::transparent, Theme::link.opacity(0.6).current());

    const QRectF inner = QRectF(option.rect).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    TavikIcon::paint(*p, inner.topLeft(), kIconSize, kSymbol, Theme::lagoon.current());

    const bool hasUrl = index.data(ChatListModel::UrlRole).isValid();
    const QRectF button = openButtonRect(option.rect);
    const qreal textLeft = inner.left() + iconReach() + Theme::Space::md;
    const qreal textRight = hasUrl ? button.left() - TavikIconButton::outerSpacing - Theme::Space::md : inner.right();
    const qreal width = qMax<qreal>(0, textRight - textLeft);

    const QFont title = titleFont();
    const QFontMetricsF fm1(title);
    p->setFont(title);
    p->setPen(Theme::text.current());
    p->drawText(
        QRectF(textLeft, inner.top(), width, fm1.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        fm1.elidedText(OutsideText::shown(index.data(ChatListModel::TitleRole).toString()), Qt::ElideRight, width));
    const QFont caption = Theme::caption();
    const QFontMetricsF fm2(caption);
    p->setFont(caption);
    p->setPen(Theme::textMuted.current());
    p->drawText(QRectF(textLeft, inner.top() + fm1.height() + Theme::Space::xs, width, fm2.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                fm2.elidedText(OutsideText::shown(index.data(ChatListModel::ParticipantsRole).toString()),
                               Qt::ElideRight, width));

    if (hasUrl)
        TavikIconButton::paint(*p, button, u"arrow.up.right.square"_s, Theme::link,
                               m_pressed.isValid() && m_pressed == index);
    p->restore();
}

QSize ChatRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    const qreal text =
        QFontMetricsF(titleFont()).height() + Theme::Space::xs + QFontMetricsF(Theme::caption()).height();
    return QSize(0, qCeil(2 * kPadY + qMax(text, buttonSide())));
}

bool ChatRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                          const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QVariant url = index.data(ChatListModel::UrlRole);
    const bool inside =
        url.isValid() && mouse->button() == Qt::LeftButton && openButtonRect(option.rect).contains(mouse->position());
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressed = inside ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return inside;
    }
    const bool clicked = inside && m_pressed == index;
    m_pressed = QPersistentModelIndex();
    if (clicked) {
        // What the opener makes of it is its own affair.
        DesktopOpener::open(url.toUrl());
    }
    return inside;
}

bool ChatRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                        const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.data(ChatListModel::UrlRole).isValid()
        && openButtonRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), openButtonText(), view);
        return true;
    }
    QToolTip::hideText();
    return true;
}
