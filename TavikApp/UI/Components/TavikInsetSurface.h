#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QWidget>

// The quiet rounded surface for a block nested in a card: a fill (the soft
// surface unless given) with a full-strength hairline, no shadow. Its content
// goes into its layout, inside `padding` on every edge.
class TavikInsetSurface : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal defaultPadding = 12;

    explicit TavikInsetSurface(qreal padding = defaultPadding, const AdaptiveColor& fill = Theme::surfaceSoft,
                               QWidget* parent = nullptr);

    qreal padding() const { return m_padding; }
    AdaptiveColor fill() const { return m_fill; }
    void setFill(const AdaptiveColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_padding;
    AdaptiveColor m_fill;
};

TavikInsetSurface* tavikInsetSurface(QWidget* content, qreal padding = TavikInsetSurface::defaultPadding,
                                     const AdaptiveColor& fill = Theme::surfaceSoft);
