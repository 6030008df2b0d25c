#include "TavikAssetImage.h"

#include "TavikApp/UI/Components/LeafBranchView.h"
#include "TavikApp/UI/Components/TavikAccessibility.h"
#include "TavikApp/UI/Components/TavikAssetLoader.h"

#include <QPainter>

TavikAssetImage::TavikAssetImage(const QString& name, qreal size, qreal fallbackScale, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_size(size)
    , m_fallbackScale(fallbackScale)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    TavikAccessibility::markDecorative(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TavikAssetImage::setPicture(const QString& name, qreal size)
{
    m_name = name;
    m_size = size;
    updateGeometry();
    update();
}

bool TavikAssetImage::hasPicture() const
{
    return !TavikAssetLoader::image(m_name, m_size).isNull();
}

QSize TavikAssetImage::sizeHint() const
{
    if (hasPicture())
        return QSizeF(m_size, m_size).toSize();
    return LeafBranchView::sizeFor(m_size * m_fallbackScale).toSize();
}

void TavikAssetImage::paint(QPainter& painter, const QRectF& rect, const QString& name, qreal size,
                            qreal fallbackScale)
{
    const QImage image = TavikAssetLoader::image(name, size);
    const QPointF centre = rect.center();
    if (image.isNull()) {
        const qreal width = size * fallbackScale;
        const QSizeF frame = LeafBranchView::sizeFor(width);
        LeafBranchView::paint(painter, centre - QPointF(frame.width() / 2, frame.height() / 2), width);
        return;
    }
    const QSizeF fitted = QSizeF(image.size()).scaled(size, size, Qt::KeepAspectRatio);
    const QRectF target(centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void TavikAssetImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_name, m_size, m_fallbackScale);
}
