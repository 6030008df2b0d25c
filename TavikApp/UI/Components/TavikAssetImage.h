#pragma once

#include <QImage>
#include <QWidget>

// A mascot picture fitted into a square `size` points wide, or, when the
// picture cannot be had, the drawn leaf branch `size × fallbackScale` wide.
// Asks the loader again at every paint (the cache answers after the first).
// Decoration only: it takes no input.
class TavikAssetImage : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal defaultFallbackScale = 0.62;

    TavikAssetImage(const QString& name, qreal size, qreal fallbackScale = defaultFallbackScale,
                    QWidget* parent = nullptr);

    QString name() const { return m_name; }
    qreal pictureSize() const { return m_size; }
    qreal fallbackScale() const { return m_fallbackScale; }
    // Whether a picture was found (else the leaf branch stands in).
    bool hasPicture() const;

    // Paints the picture, or the branch, centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, qreal size,
                      qreal fallbackScale = defaultFallbackScale);

    QSize sizeHint() const override;

protected:
    void setPicture(const QString& name, qreal size);
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_size;
    qreal m_fallbackScale;
};
