#include "ShadowCache.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <vector>

namespace ShadowCache {

namespace {

struct Key {
    int width;
    int height;
    int corner;
    int blur;
    QRgb color;
    int dpr;

    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& k, size_t seed)
{
    return qHashMulti(seed, k.width, k.height, k.corner, k.blur, k.color, k.dpr);
}

struct Entry {
    QImage image;
    qreal margin;
};

struct State {
    QMutex mutex;
    // Cost in bytes; a screen of cards needs only a few sizes.
    QCache<Key, Entry> cache{8 * 1024 * 1024};
};

State& state()
{
    static State s;
    return s;
}

// One pass of a running-sum box blur of radius r over `n` alpha values
// `stride` bytes apart, written packed to `out`.
void boxLine(const uchar* in, qsizetype stride, uchar* out, int n, int r)
{
    const int window = 2 * r + 1;
    int sum = 0;
    for (int i = 0; i <= r && i < n; ++i)
        sum += in[i * stride];
    for (int i = 0; i < n; ++i) {
        out[i] = uchar((sum + window / 2) / window);
        const int add = i + r + 1;
        const int drop = i - r;
        sum += (add < n ? in[add * stride] : 0) - (drop >= 0 ? in[drop * stride] : 0);
    }
}

// Three box passes each way approximate a Gaussian of deviation `sigma`.
void blurAlpha(QImage& mask, qreal sigma)
{
    if (sigma <= 0)
        return;
    const int r = qMax(1, qRound(std::sqrt(12 * sigma * sigma / 3 + 1) / 2 - 0.5));
    const int w = mask.width();
    const int h = mask.height();
    const qsizetype bpl = mask.bytesPerLine();
    std::vector<uchar> line(size_t(qMax(w, h)));
    uchar* bits = mask.bits();
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar* row = bits + y * bpl;
            boxLine(row, 1, line.data(), w, r);
            std::copy(line.begin(), line.begin() + w, row);
        }
        for (int x = 0; x < w; ++x) {
            uchar* column = bits + x;
            boxLine(column, bpl, line.data(), h, r);
            for (int y = 0; y < h; ++y)
                column[y * bpl] = line[size_t(y)];
        }
    }
}

} // namespace

QImage shadowImage(QSizeF size, qreal cornerRadius, const QColor& color, qreal blurRadius, qreal dpr,
                   qreal* margin)
{
    const Key key{qRound(size.width() * dpr), qRound(size.height() * dpr), qRound(cornerRadius * dpr),
                  qRound(blurRadius * dpr * 4), color.rgba(), qRound(dpr * 100)};
    const qreal pad = std::ceil(1.5 * blurRadius); // three deviations of blurRadius / 2
    {
        const QMutexLocker lock(&state().mutex);
        if (const Entry* hit = state().cache.object(key)) {
            if (margin)
                *margin = hit->margin;
            return hit->image;
        }
    }

    const int padPx = qCeil(pad * dpr);
    QImage mask(key.width + 2 * padPx, key.height + 2 * padPx, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QRectF shape(padPx, padPx, key.width, key.height);
        const qreal r = qMin(cornerRadius * dpr, qMin(shape.width(), shape.height()) / 2);
        p.drawRoundedRect(shape, r, r);
    }
    blurAlpha(mask, blurRadius * dpr / 2);

    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.fillRect(image.rect(), color);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    image.setDevicePixelRatio(dpr);

    const qreal marginPoints = padPx / dpr;
    {
        const QMutexLocker lock(&state().mutex);
        state().cache.insert(key, new Entry{image, marginPoints}, qMax<qsizetype>(1, image.sizeInBytes()));
    }
    if (margin)
        *margin = marginPoints;
    return image;
}

void paint(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color, qreal blurRadius,
           qreal offsetY)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    // Beyond this the middle of a shadow is flat: a longer side stretches
    // the picture's middle pixel, so a card as tall as a long list neither
    // outgrows the cache nor is blurred again on every paint.
    constexpr qreal largestSide = 512;
    const QSizeF made(qMin(rect.width(), largestSide), qMin(rect.height(), largestSide));
    qreal margin = 0;
    const QImage image =
        shadowImage(made, cornerRadius, color, blurRadius, painter.device()->devicePixelRatioF(), &margin);
    const QPointF origin = rect.topLeft() + QPointF(-margin, offsetY - margin);
    if (made == rect.size()) {
        painter.drawImage(origin, image);
        return;
    }
    const qreal dpr = image.devicePixelRatio();
    const int w = image.width();
    const int h = image.height();
    const qreal sx[] = {0, qreal(w / 2), qreal(w / 2 + 1), qreal(w)};
    const qreal sy[] = {0, qreal(h / 2), qreal(h / 2 + 1), qreal(h)};
    const qreal right = origin.x() + rect.width() + 2 * margin;
    const qreal bottom = origin.y() + rect.height() + 2 * margin;
    const qreal dx[] = {origin.x(), origin.x() + sx[1] / dpr, right - (sx[3] - sx[2]) / dpr, right};
    const qreal dy[] = {origin.y(), origin.y() + sy[1] / dpr, bottom - (sy[3] - sy[2]) / dpr, bottom};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            painter.drawImage(QRectF(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]), image,
                              QRectF(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]));
}

qsizetype cachedCount()
{
    const QMutexLocker lock(&state().mutex);
    return state().cache.count();
}

void clear()
{
    const QMutexLocker lock(&state().mutex);
    state().cache.clear();
}

} // namespace ShadowCache
