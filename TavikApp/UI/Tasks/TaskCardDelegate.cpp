#include "TaskCardDelegate.h"

#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QFont titleFont()
{
    QFont font = Theme::body();
    font.setWeight(QFont::Medium);
    return font;
}

qreal metaHeight()
{
    return QFontMetricsF(Theme::caption()).height() + 2 * 3; // room for the badge's capsule
}

// The title's wrapped height, at most three lines.
qreal titleHeight(const QString& title, qreal width)
{
    const QFontMetricsF fm(titleFont());
    const qreal full = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, title).height();
    return std::min(std::max(full, fm.lineSpacing()), TaskCardDelegate::maxTitleLines * fm.lineSpacing());
}

// One symbol and its text; the x after it.
qreal metaEntry(QPainter& p, qreal x, const QRectF& row, const QString& symbol, const QString& text)
{
    const QFontMetricsF fm(Theme::caption());
    const qreal icon = fm.height();
    TavikSymbols::paint(p, QRectF(x, row.center().y() - icon / 2, icon, icon), symbol, Theme::textMuted.current());
    x += icon + Theme::Space::xxs;
    p.setFont(Theme::caption());
    p.setPen(Theme::textMuted.current());
    p.drawText(QRectF(x, row.top(), row.right() - x, row.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    return x + fm.horizontalAdvance(text) + Theme::Space::md;
}

} // namespace

TaskCardDelegate::TaskCardDelegate(CardOf cardOf, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_cardOf(std::move(cardOf))
{
}

QSize TaskCardDelegate::cardSize(const QString& title, int width)
{
    const qreal inner = width - 2 * Theme::Space::lg;
    const qreal height = 2 * Theme::Space::lg + titleHeight(title, inner) + Theme::Space::xs + metaHeight();
    return {width, int(std::ceil(height))};
}

void TaskCardDelegate::paintCard(QPainter& p, const QRectF& rect, const Card& card)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal line = card.active ? 2 : 1;
    const QRectF outline = rect.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setPen(QPen(card.active ? Theme::leafDeep.current() : Theme::border.current(), line));
    p.setBrush(Theme::surface.current());
    p.drawRoundedRect(outline, Theme::Radius::control, Theme::Radius::control);

    const QRectF inner = rect.adjusted(Theme::Space::lg, Theme::Space::lg, -Theme::Space::lg, -Theme::Space::lg);
    // Plain text: the title is drawn as it is, markup and all.
    QFont font = titleFont();
    font.setStrikeOut(card.completed);
    p.setFont(font);
    p.setPen(card.completed ? Theme::textMuted.current() : Theme::text.current());
    const QString title = OutsideText::shown(card.title);
    const qreal th = titleHeight(title, inner.width());
    p.save();
    p.setClipRect(QRectF(inner.left(), inner.top(), inner.width(), th));
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), th), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               title);
    p.restore();

    const QRectF row(inner.left(), inner.top() + th + Theme::Space::xs, inner.width(), metaHeight());
    const QFontMetricsF fm(Theme::caption());
    const qreal entryFrame = fm.height() + Theme::Space::xxs + Theme::Space::md;
    const qreal badgeWidth = card.priority.isEmpty() ? 0 : fm.horizontalAdvance(card.priority) + 2 * Theme::Space::md;
    // The date gives way (cut with "…") so the time and the priority stay whole.
    const qreal dateRoom = row.width() - (entryFrame + fm.horizontalAdvance(card.tracked)) - badgeWidth - entryFrame;
    qreal x = row.left();
    if (!card.dateText.isEmpty())
        x = metaEntry(p, x, row, u"calendar"_s,
                      fm.elidedText(card.dateText, Qt::ElideRight, std::max<qreal>(dateRoom, fm.height())));
    else if (card.someday)
        x = metaEntry(p, x, row, u"tray"_s, u"나중에"_s);
    x = metaEntry(p, x, row, u"clock"_s, card.tracked);
    if (!card.priority.isEmpty()) {
        const QRectF badge(x, row.top(), badgeWidth, row.height());
        QColor fill = Theme::warning.current();
        fill.setAlphaF(0.22);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        p.setFont(Theme::caption());
        p.setPen(Theme::text.current());
        p.drawText(badge, Qt::AlignCenter, card.priority);
    }
    p.restore();
}

void TaskCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintCard(*painter, QRectF(option.rect), m_cardOf(index));
}

void TaskCardDelegate::setCardWidth(int width)
{
    if (width == m_width || width <= 0)
        return;
    m_width = width;
    m_heights.clear();
}

QSize TaskCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QString title = OutsideText::shown(index.data(Qt::DisplayRole).toString());
    auto it = m_heights.constFind(title);
    if (it == m_heights.constEnd())
        it = m_heights.insert(title, cardSize(title, m_width).height());
    return {m_width, *it};
}
