#include "TavikLabel.h"

#include "TavikApp/UI/Components/ThemeController.h"

#include <QEvent>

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

void TavikLabel::setColor(const AdaptiveColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    applyColor();
}

void TavikLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The colour is set again only when it differs, so setting it ends the chain.
    if (event->type() == QEvent::PaletteChange)
        applyColor();
}

void TavikLabel::applyColor()
{
    if (palette().color(QPalette::WindowText) == m_color.current())
        return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_color.current());
    setPalette(p);
}
