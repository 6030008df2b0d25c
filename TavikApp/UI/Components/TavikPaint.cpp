#include "TavikPaint.h"

#include <QCache>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <tuple>

namespace {

void paintDirect(QPainter& painter, const QRectF& rect, qreal r, const QColor& fill, const QColor& outline)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, r, r);
    }
    if (outline.alpha() > 0) {
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), qMax<qreal>(0, r - 0.5), qMax<qreal>(0, r - 0.5));
    }
    painter.restore();
}

// One surface for one size, radius, scale and pair of colours.
struct SurfaceKey
{
    int width;
    int height;
    int radius; // × 100
    int scale;  // device pixel ratio × 100
    QRgb fill;
    QRgb outline;

    friend bool operator==(const SurfaceKey& a, const SurfaceKey& b)
    {
        return std::tie(a.width, a.height, a.radius, a.scale, a.fill, a.outline)
            == std::tie(b.width, b.height, b.radius, b.scale, b.fill, b.outline);
    }
    friend size_t qHash(const SurfaceKey& k, size_t seed = 0)
    {
        return qHashMulti(seed, k.width, k.height, k.radius, k.scale, k.fill, k.outline);
    }
};

QCache<SurfaceKey, QPixmap>& surfaces()
{
    // Rows and tiles of one screen repeat a few sizes.
    static QCache<SurfaceKey, QPixmap> cache(4 * 1024 * 1024);
    return cache;
}

} // namespace

void TavikPaint::roundedSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                                const QColor& outline)
{
    const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2);
    // Stroking an antialiased outline costs far more than a blit: a surface
    // at a whole-pixel place (list rows, tiles) is drawn once per size and
    // colours and reused.
    const QTransform& t = painter.worldTransform();
    const QPointF at = rect.topLeft() + QPointF(t.dx(), t.dy());
    if (t.type() > QTransform::TxTranslate || !painter.device() || at != at.toPoint()
        || rect.size() != rect.size().toSize() || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || rect.isEmpty()) {
        paintDirect(painter, rect, r, fill, outline);
        return;
    }
    const qreal dpr = painter.device()->devicePixelRatio();
    const SurfaceKey key{int(rect.width()), int(rect.height()), qRound(r * 100), qRound(dpr * 100), fill.rgba(),
                         outline.rgba()};
    const QPixmap* cached = surfaces().object(key);
    if (!cached) {
        const QSize pixels = (rect.size() * dpr).toSize();
        const qsizetype cost = qMax<qsizetype>(1, qsizetype(pixels.width()) * pixels.height() * 4);
        if (cost > surfaces().maxCost() / 8) {
            paintDirect(painter, rect, r, fill, outline);
            return;
        }
        auto* made = new QPixmap(pixels);
        made->setDevicePixelRatio(dpr);
        made->fill(Qt::transparent);
        {
            QPainter p(made);
            paintDirect(p, QRectF(QPointF(), rect.size()), r, fill, outline);
        }
        surfaces().insert(key, made, cost);
        cached = made;
    }
    painter.drawPixmap(rect.topLeft(), *cached);
}

namespace {

constexpr int kLineCacheSize = 4000;

const QStaticText& cachedLine(const QString& key, const QString& text, const QFont& font)
{
    static QCache<QString, QStaticText> cache(kLineCacheSize);
    if (const QStaticText* kept = cache.object(key))
        return *kept;
    auto* made = new QStaticText(text);
    made->setTextFormat(Qt::PlainText);
    made->setTextOption(QTextOption(Qt::AlignLeft));
    made->prepare(QTransform(), font);
    cache.insert(key, made);
    return *cache.object(key);
}

} // namespace

const QStaticText& TavikPaint::line(const QString& text, const QFont& font)
{
    return cachedLine(font.key() + QChar(0x1f) + text, text, font);
}

const QStaticText& TavikPaint::elidedLine(const QString& text, const QFont& font, qreal width)
{
    const QString key = font.key() + QChar(0x1f) + QString::number(width) + QChar(0x1f) + text;
    static QCache<QString, QString> elided(kLineCacheSize);
    const QString* cut = elided.object(key);
    if (!cut) {
        elided.insert(key, new QString(QFontMetricsF(font).elidedText(text, Qt::ElideRight, width)));
        cut = elided.object(key);
    }
    return line(*cut, font);
}

void TavikPaint::drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
                          const QFont& font)
{
    painter.setFont(font);
    if (text.isEmpty())
        return;
    // What a kept left-to-right line would place otherwise is drawn as Qt lays it out.
    if (text.isRightToLeft() || text.contains(u'\n') || text.contains(u'\t')
        || painter.worldTransform().type() > QTransform::TxTranslate) {
        painter.drawText(rect, int(alignment | Qt::TextSingleLine), text);
        return;
    }
    const QStaticText& kept = line(text, font);
    const QSizeF size = kept.size();
    // As QPainter::drawText places one line: the leading above it, the
    // whole (leading and line) aligned in the rectangle.
    const qreal leading = QFontMetricsF(font).leading();
    qreal x = rect.left();
    qreal y = rect.top();
    if (alignment & Qt::AlignRight)
        x += rect.width() - size.width();
    else if (alignment & Qt::AlignHCenter)
        x += (rect.width() - size.width()) / 2;
    if (alignment & Qt::AlignBottom)
        y += rect.height() - size.height();
    else if (alignment & Qt::AlignVCenter)
        y += (rect.height() - size.height()) / 2;
    const bool overflows = size.width() > rect.width() || size.height() > rect.height();
    if (overflows) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    painter.drawStaticText(QPointF(x, y + leading), kept);
    if (overflows)
        painter.restore();
}
