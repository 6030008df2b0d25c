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

// An entry's width beside its text: the symbol and the gaps.
qreal entryFrame()
{
    return QFontMetricsF(Theme::caption()).height() + Theme::Space::xxs + Theme::Space::md;
}

qreal badgeWidth(const QString& priority)
{
    return priority.isEmpty() ? 0 : QFontMetricsF(Theme::caption()).horizontalAdvance(priority) + 2 * Theme::Space::md;
}

// The date's or "나중에"'s text; empty when the card has neither.
QString leadText(const TaskCardDelegate::Card& card)
{
    return !card.dateText.isEmpty() ? card.dateText : card.someday ? u"나중에"_s : QString();
}

// The room the tracked time takes: the widest a card's time shows (sizes are
// worked out without it), or more.
qreal timeWidth(const QString& tracked)
{
    const QFontMetricsF fm(Theme::caption());
    return std::max(fm.horizontalAdvance(u"00h 00m"_s), fm.horizontalAdvance(tracked));
}

} // namespace

TaskCardDelegate::TaskCardDelegate(CardOf cardOf, CardOf shapeOf, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_cardOf(std::move(cardOf))
    , m_shapeOf(std::move(shapeOf))
{
}

int TaskCardDelegate::metaLines(const Card& card, qreal innerWidth)
{
    const QString lead = leadText(card);
    if (lead.isEmpty())
        return 1;
    const QFontMetricsF fm(Theme::caption());
    // The last entry needs no gap after it.
    const qreal across = entryFrame() + fm.horizontalAdvance(lead) + entryFrame() + timeWidth(card.tracked)
        + badgeWidth(card.priority) - (card.priority.isEmpty() ? Theme::Space::md : 0);
    return across > innerWidth ? 2 : 1;
}

QSize TaskCardDelegate::cardSize(const Card& card, int width)
{
    const qreal inner = width - 2 * Theme::Space::lg;
    const int lines = metaLines(card, inner);
    const qreal height = 2 * Theme::Space::lg + titleHeight(OutsideText::shown(card.title), inner)
        + lines * (Theme::Space::xs + metaHeight());
    return {width, int(std::ceil(height))};
}

QList<TaskCardDelegate::MetaEntry> TaskCardDelegate::metaLayout(const Card& card, const QRectF& rect)
{
    const QRectF inner = rect.adjusted(Theme::Space::lg, Theme::Space::lg, -Theme::Space::lg, -Theme::Space::lg);
    QRectF row(inner.left(),
               inner.top() + titleHeight(OutsideText::shown(card.title), inner.width()) + Theme::Space::xs,
               inner.width(), metaHeight());
    const QFontMetricsF fm(Theme::caption());
    const qreal icon = fm.height();
    QList<MetaEntry> out;
    qreal x = row.left();
    const auto add = [&](const QString& symbol, const QString& text) {
        const qreal w = icon + Theme::Space::xxs + fm.horizontalAdvance(text);
        // A point more: a text clipped to its own advance may lose a sliver of its last glyph.
        out.append({symbol, text, QRectF(x, row.top(), w + 1, row.height())});
        x += w + Theme::Space::md;
    };
    const bool twoLines = metaLines(card, inner.width()) == 2;
    // The date gives way (cut with "…") only where even a line of its own is too narrow.
    const qreal timeRoom = twoLines ? 0 : entryFrame() + fm.horizontalAdvance(card.tracked) + badgeWidth(card.priority);
    const qreal dateRoom = std::max<qreal>(row.width() - timeRoom - entryFrame(), fm.height());
    if (!card.dateText.isEmpty())
        add(u"calendar"_s, fm.elidedText(card.dateText, Qt::ElideRight, dateRoom));
    else if (card.someday)
        add(u"tray"_s, u"나중에"_s);
    if (twoLines) {
        row.translate(0, Theme::Space::xs + metaHeight());
        x = row.left();
    }
    add(u"clock"_s, card.tracked);
    if (!card.priority.isEmpty())
        out.append({QString(), card.priority, QRectF(x, row.top(), badgeWidth(card.priority), row.height())});
    return out;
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

    for (const MetaEntry& entry : metaLayout(card, rect)) {
        if (entry.symbol.isEmpty()) {
            QColor fill = Theme::warning.current();
            fill.setAlphaF(0.22);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(entry.rect, entry.rect.height() / 2, entry.rect.height() / 2);
            p.setFont(Theme::caption());
            p.setPen(Theme::text.current());
            p.drawText(entry.rect, Qt::AlignCenter, entry.text);
            continue;
        }
        const qreal icon = QFontMetricsF(Theme::caption()).height();
        TavikSymbols::paint(p, QRectF(entry.rect.left(), entry.rect.center().y() - icon / 2, icon, icon), entry.symbol,
                            Theme::textMuted.current());
        p.setFont(Theme::caption());
        p.setPen(Theme::textMuted.current());
        p.drawText(entry.rect.adjusted(icon + Theme::Space::xxs, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   entry.text);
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
    const Card shape = m_shapeOf(index);
    const QString key = OutsideText::shown(shape.title) + QChar(0x1F) + leadText(shape) + QChar(0x1F) + shape.priority;
    auto it = m_heights.constFind(key);
    if (it == m_heights.constEnd())
        it = m_heights.insert(key, cardSize(shape, m_width).height());
    return {m_width, *it};
}
