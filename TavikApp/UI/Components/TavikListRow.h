#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QWidget>

class TavikEasedFlag;

// A list row that lights up in a faint tint while the pointer is over it
// (easing in and out over 0.12 s). It adds no spacing: space the content
// before wrapping it. Its whole area, transparent parts too, takes the pointer.
class TavikListRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal defaultCornerRadius = 8;
    static constexpr qreal hoverOpacity = 0.1;

    explicit TavikListRow(qreal cornerRadius = defaultCornerRadius, const AdaptiveColor& hoverTint = Theme::leafDeep,
                          QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    AdaptiveColor hoverTint() const { return m_hoverTint; }
    bool isHovering() const;
    // How far the highlight has faded in: 0 (none) to 1.
    qreal highlight() const;
    // The highlight's colour at a fade of `highlight`.
    static QColor highlightColor(const AdaptiveColor& tint, qreal highlight);
    // Paints the highlight (for delegates that draw rows themselves).
    static void paintHighlight(QPainter& painter, const QRectF& rect, qreal cornerRadius, const AdaptiveColor& tint,
                               qreal highlight);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_cornerRadius;
    AdaptiveColor m_hoverTint;
    TavikEasedFlag* m_hover;
};

// Wraps `content` in a list row.
TavikListRow* tavikListRow(QWidget* content, qreal cornerRadius = TavikListRow::defaultCornerRadius,
                           const AdaptiveColor& hoverTint = Theme::leafDeep);
