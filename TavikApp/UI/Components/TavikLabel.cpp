#include "TavikLabel.h"

#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>

using namespace Qt::StringLiterals;

TavikLabel::TavikLabel(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent)
    : QLabel(parent)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyColor();
    // A widget with a palette of its own is not told of a new application palette.
    connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this, &TavikLabel::applyColor);
}

void TavikLabel::setText(const QString& text)
{
    QLabel::setText(OutsideText::shown(text));
}

void TavikLabel::setColor(const AdaptiveColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    applyColor();
}

void TavikLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_elide)
        return;
    m_elide = mode;
    if (mode != Qt::ElideNone)
        setWordWrap(false);
    updateGeometry();
    update();
}

QString TavikLabel::shownText() const
{
    if (m_elide == Qt::ElideNone)
        return text();
    const QString line = QString(text()).replace(u'\n', u' ');
    return fontMetrics().elidedText(line, m_elide, contentsRect().width());
}

int TavikLabel::naturalWidth() const
{
    const QString shown = text();
    if (!m_naturalWidth || m_naturalWidth->first != shown)
        m_naturalWidth.emplace(
            shown,
            fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::AlignLeft, shown).width());
    return m_naturalWidth->second;
}

QSize TavikLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    if (m_elide != Qt::ElideNone) {
        const QMargins m = contentsMargins();
        hint.setWidth(fontMetrics().horizontalAdvance(u"…"_s) + m.left() + m.right());
    }
    return hint;
}

TavikLabel::HeightsKey TavikLabel::heightsKey() const
{
    return {text(), font(), wordWrap(), margin(), indent(), alignment(), contentsMargins()};
}

int TavikLabel::heightForWidth(int width) const
{
    HeightsKey key = heightsKey();
    if (m_heightsKey != key) {
        m_heightsKey = std::move(key);
        m_heights.clear();
    } else if (const auto it = m_heights.constFind(width); it != m_heights.constEnd()) {
        return *it;
    }
    const int height = QLabel::heightForWidth(width);
    m_heights.insert(width, height);
    return height;
}

void TavikLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        m_naturalWidth.reset();
    // The colour is set again only when it differs, so setting it ends the chain.
    if (event->type() == QEvent::PaletteChange)
        applyColor();
}

void TavikLabel::paintEvent(QPaintEvent* event)
{
    // One line of plain text is drawn from its kept layout: QLabel shapes
    // its text again on every paint. The rest (wrapped, framed, indented,
    // selectable) is QLabel's.
    const bool oneLine = m_elide != Qt::ElideNone || (!wordWrap() && !text().contains(u'\n'));
    const bool plain = frameWidth() == 0 && indent() < 0 && !buddy() && pixmap().isNull() && !movie()
        && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable));
    if (!oneLine || !plain || layoutDirection() != Qt::LeftToRight) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    const int m = margin();
    TavikPaint::drawLine(painter, contentsRect().adjusted(m, m, -m, -m), alignment() & ~Qt::AlignJustify, shownText(),
                         font());
}

void TavikLabel::applyColor()
{
    if (palette().color(QPalette::WindowText) == m_color.current())
        return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_color.current());
    setPalette(p);
}
