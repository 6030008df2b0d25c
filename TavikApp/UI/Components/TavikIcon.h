#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QWidget>

// The small rounded tile with a symbol that stands beside titles and rows,
// with a leaf mark poking out of its lower trailing corner. The widget is
// larger than the tile by the leaf's reach to the right and below.
// Decoration only: it takes no input.
class TavikIcon : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal defaultSize = 28;

    explicit TavikIcon(const QString& systemImage, qreal size = defaultSize,
                       const AdaptiveColor& tint = Theme::leafDeep, QWidget* parent = nullptr);

    QString systemImage() const { return m_systemImage; }
    qreal tileSize() const { return m_size; }
    AdaptiveColor tint() const { return m_tint; }
    void setSystemImage(const QString& name);
    void setTint(const AdaptiveColor& tint);

    // Point sizes of the symbol and the leaf mark for a tile of side `size`,
    // and how far the leaf is moved right and down past the corner.
    struct Metrics {
        qreal symbolSize;
        qreal leafSize;
        qreal leafShift;

        bool operator==(const Metrics&) const = default;
    };
    static Metrics metrics(qreal size);
    // Paints the tile with its top-left corner at `topLeft`.
    static void paint(QPainter& painter, const QPointF& topLeft, qreal size, const QString& systemImage,
                      const QColor& tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemImage;
    qreal m_size;
    AdaptiveColor m_tint;
};
