#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QWidget>

class TavikLabel;

// A short text on a capsule tinted with one colour; the text keeps the text
// colour whatever the tint. Shown verbatim.
class TavikBadge : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal horizontalPadding = 8;
    static constexpr qreal verticalPadding = 4;

    explicit TavikBadge(const QString& text, const AdaptiveColor& color = Theme::tavik, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    AdaptiveColor color() const { return m_color; }
    void setColor(const AdaptiveColor& color);
    TavikLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor m_color;
    TavikLabel* m_label;
};

// The badge of `text` in `color` (the tavik brown when not given).
TavikBadge* tavikBadge(const QString& text, const AdaptiveColor& color = Theme::tavik);
