#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QLabel>

// A text in a token font and colour; the colour follows the appearance.
// Shown verbatim (plain text), never as markup.
class TavikLabel : public QLabel
{
    Q_OBJECT

public:
    TavikLabel(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent = nullptr);

    AdaptiveColor color() const { return m_color; }
    void setColor(const AdaptiveColor& color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    AdaptiveColor m_color;
};
