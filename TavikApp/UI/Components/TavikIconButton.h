#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QAbstractButton>

class QPainter;

// The small square button for one symbol, tinted with one colour: a 36-point
// square inside 4 points of outer spacing, all of which takes clicks. Its
// fill changes the moment it is pressed; it has no hover look. Disabled
// (by itself or an ancestor), the whole button is drawn faded, so it does
// not look pressable. Give it a tooltip: it has no text.
class TavikIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr qreal outerSpacing = 4;
    // The symbol stands as the body text would.
    static constexpr qreal symbolTextSize = 14;
    // The opacity of a disabled button, square and symbol alike.
    static constexpr qreal disabledOpacity = 0.35;

    TavikIconButton(const QString& systemImage, const AdaptiveColor& tint, QWidget* parent = nullptr);

    QString systemImage() const { return m_systemImage; }
    // An empty name draws the square alone.
    void setSystemImage(const QString& name);
    AdaptiveColor tint() const { return m_tint; }
    void setTint(const AdaptiveColor& tint);

    // The drawn square inside the widget, and its fill for a press state.
    static QRectF square();
    static AdaptiveColor fill(const AdaptiveColor& tint, bool pressed);
    static AdaptiveColor outline(const AdaptiveColor& tint) { return tint.opacity(0.24); }
    // Paints the square `shape` with its symbol (for delegates that draw the button themselves).
    static void paint(QPainter& painter, const QRectF& shape, const QString& systemImage, const AdaptiveColor& tint,
                      bool pressed, bool enabled = true);
    bool showsFocusRing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QString m_systemImage;
    AdaptiveColor m_tint;
    bool m_keyboardFocus = false;
};

// The icon button in `tint` (the leaf green when not given).
TavikIconButton* tavikIconButton(const QString& systemImage, const AdaptiveColor& tint = Theme::leafDeep);
