#include "TavikCard.h"

#include "TavikApp/UI/Components/LeafBranchView.h"
#include "TavikApp/UI/Components/ShadowCache.h"
#include "TavikApp/UI/Components/TavikOverhang.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QCache>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>

namespace {

constexpr qreal kTopBranch = 42;
constexpr qreal kBottomBranch = 54;
constexpr qreal kCircle = 34;

// The shadow image reaches three deviations (blur / 2 each) past the shape.
QRectF shadowRect(QSizeF size)
{
    const qreal spread = std::ceil(1.5 * Theme::Shadow::smRadius);
    return QRectF(QPointF(0, Theme::Shadow::smY), size).adjusted(-spread, -spread, spread, spread);
}

} // namespace

TavikCard::TavikCard(bool narrow, QWidget* parent)
    : QWidget(parent)
    , m_narrow(narrow)
    , m_overhang(new TavikOverhang(this, &TavikCard::reach,
                                   [](QPainter& p, QSizeF size) { paintSurface(p, QRectF(QPointF(), size)); }))
{
    const int pad = int(padding(narrow));
    setContentsMargins(pad, pad, pad, pad);
}

TavikOverhang* TavikCard::overhang() const
{
    return m_overhang;
}

TavikCard::Ornaments TavikCard::ornaments(QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QSizeF top = LeafBranchView::sizeFor(kTopBranch);
    const QSizeF bottom = LeafBranchView::sizeFor(kBottomBranch);
    return {
        QRectF(QPointF(w - 10 - top.width(), 8), top),
        QRectF(-12, h - kCircle + 13, kCircle, kCircle),
        QRectF(QPointF(w - 10 - bottom.width(), h - 8 - bottom.height()), bottom),
    };
}

QRectF TavikCard::reach(QSizeF size)
{
    const Ornaments o = ornaments(size);
    return QRectF(QPointF(), size).united(shadowRect(size)).united(o.topBranch).united(o.blushCircle).united(o.bottomBranch);
}

namespace {

// A card's whole surface for one size, scale and set of colours.
struct SurfaceKey
{
    int width;
    int height;
    int scale; // device pixel ratio × 100
    QRgb colours[6];

    friend bool operator==(const SurfaceKey& a, const SurfaceKey& b)
    {
        return std::tie(a.width, a.height, a.scale) == std::tie(b.width, b.height, b.scale) &&
               std::equal(std::begin(a.colours), std::end(a.colours), std::begin(b.colours));
    }
    friend size_t qHash(const SurfaceKey& k, size_t seed = 0)
    {
        seed = qHashMulti(seed, k.width, k.height, k.scale);
        return qHashRange(std::begin(k.colours), std::end(k.colours), seed);
    }
};

QCache<SurfaceKey, QPixmap>& surfaces()
{
    // A screen shows a few card sizes; what other screens left ages out.
    static QCache<SurfaceKey, QPixmap> cache(16 * 1024 * 1024);
    return cache;
}

} // namespace

void TavikCard::paintSurface(QPainter& painter, const QRectF& rect)
{
    // Blurred shadow, antialiased outlines and leaves cost far more than one
    // blit: the surface is drawn once per size and appearance and reused.
    const QTransform& t = painter.worldTransform();
    const bool plainOffset = t.type() <= QTransform::TxTranslate && painter.device() != nullptr;
    const QPointF at = rect.topLeft() + QPointF(t.dx(), t.dy());
    if (!plainOffset || at != at.toPoint() || rect.size() != rect.size().toSize()) {
        paintSurfaceDirect(painter, rect);
        return;
    }
    const qreal dpr = painter.device()->devicePixelRatio();
    const QRectF area = reach(rect.size()).toAlignedRect();
    const SurfaceKey key{int(rect.width()),
                         int(rect.height()),
                         qRound(dpr * 100),
                         {Theme::surface.current().rgba(), Theme::border.current().rgba(),
                          Theme::blush.current().rgba(), Theme::leaf.current().rgba(),
                          Theme::leafDeep.current().rgba(), Theme::tavikDark.current().rgba()}};
    const QPixmap* cached = surfaces().object(key);
    if (!cached) {
        const QSize pixels = (area.size() * dpr).toSize();
        const qsizetype cost = qMax<qsizetype>(1, qsizetype(pixels.width()) * pixels.height() * 4);
        // A card as tall as a long list would crowd out every other one:
        // it is drawn from a short card of its width instead.
        if (cost > surfaces().maxCost() / 4) {
            if (!paintTallSurface(painter, rect))
                paintSurfaceDirect(painter, rect);
            return;
        }
        auto* made = new QPixmap(pixels);
        made->setDevicePixelRatio(dpr);
        made->fill(Qt::transparent);
        {
            QPainter p(made);
            p.translate(-area.topLeft());
            paintSurfaceDirect(p, QRectF(QPointF(), rect.size()));
        }
        surfaces().insert(key, made, cost);
        cached = made;
    }
    painter.drawPixmap(rect.topLeft() + area.topLeft(), *cached);
}

bool TavikCard::paintTallSurface(QPainter& painter, const QRectF& rect)
{
    // Nothing changes down a card between its top and bottom ornaments: its
    // top and bottom come from a card of the same width `kShort` tall, and
    // the rows between are that card's `kMiddle` middle rows, blitted as
    // often as they fit (a stretched row costs a scaled blend per pixel).
    constexpr int kEnd = 120;
    constexpr int kMiddle = 64;
    constexpr int kShort = 2 * kEnd + kMiddle;
    if (rect.height() <= kShort || rect.width() > 4096)
        return false;
    const QSizeF shortSize(rect.width(), kShort);
    const QRectF shortArea = reach(shortSize).toAlignedRect();
    const QRectF area = reach(rect.size()).toAlignedRect();
    // The ornaments and the shadow must stay within the ends.
    if (shortArea.top() < -kEnd / 2 || shortArea.bottom() > kShort + kEnd / 2)
        return false;
    QPixmap* tile = nullptr;
    {
        const qreal dpr = painter.device()->devicePixelRatio();
        const SurfaceKey key{int(rect.width()),
                             -kShort, // a short card's tile, apart from a card of that height
                             qRound(dpr * 100),
                             {Theme::surface.current().rgba(), Theme::border.current().rgba(),
                              Theme::blush.current().rgba(), Theme::leaf.current().rgba(),
                              Theme::leafDeep.current().rgba(), Theme::tavikDark.current().rgba()}};
        tile = surfaces().object(key);
        if (!tile) {
            const QSize pixels = (shortArea.size() * dpr).toSize();
            const qsizetype cost = qMax<qsizetype>(1, qsizetype(pixels.width()) * pixels.height() * 4);
            if (cost > surfaces().maxCost() / 4)
                return false;
            tile = new QPixmap(pixels);
            tile->setDevicePixelRatio(dpr);
            tile->fill(Qt::transparent);
            {
                QPainter p(tile);
                p.translate(-shortArea.topLeft());
                paintSurfaceDirect(p, QRectF(QPointF(), shortSize));
            }
            surfaces().insert(key, tile, cost);
        }
    }
    const qreal dpr = tile->devicePixelRatio();
    const QPointF origin = rect.topLeft();
    const qreal left = area.left();
    const qreal width = area.width();
    // Source rectangles are in the tile's pixels, from the short card's reach.
    const auto source = [&](qreal top, qreal bottom) {
        return QRectF(0, (top - shortArea.top()) * dpr, width * dpr, (bottom - top) * dpr);
    };
    const qreal bottomStart = rect.height() - kEnd;
    painter.drawPixmap(QRectF(origin + QPointF(left, area.top()), QSizeF(width, kEnd - area.top())), *tile,
                       source(shortArea.top(), kEnd));
    for (qreal y = kEnd; y < bottomStart; y += kMiddle) {
        const qreal rows = std::min<qreal>(kMiddle, bottomStart - y);
        painter.drawPixmap(QRectF(origin + QPointF(left, y), QSizeF(width, rows)), *tile, source(kEnd, kEnd + rows));
    }
    painter.drawPixmap(QRectF(origin + QPointF(left, bottomStart), QSizeF(width, area.bottom() - bottomStart)), *tile,
                       source(kShort - kEnd, shortArea.bottom()));
    return true;
}

void TavikCard::paintSurfaceDirect(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = Theme::Radius::card;
    ShadowCache::paint(painter, rect, r, Theme::Shadow::smColor, Theme::Shadow::smRadius, Theme::Shadow::smY);

    TavikPaint::roundedSurface(painter, rect, r, Theme::surface.current(), Qt::transparent);

    const Ornaments o = ornaments(rect.size());
    const QPointF at = rect.topLeft();
    painter.setOpacity(0.28);
    LeafBranchView::paint(painter, at + o.topBranch.topLeft(), kTopBranch);
    painter.setOpacity(1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::blush.opacity(0.1).current());
    painter.drawEllipse(o.blushCircle.translated(at));
    painter.setOpacity(0.15);
    LeafBranchView::paint(painter, at + o.bottomBranch.topLeft(), kBottomBranch);
    painter.setOpacity(1);

    TavikPaint::roundedSurface(painter, rect, r, Qt::transparent, Theme::border.current());
    painter.restore();
}

void TavikCard::paintEvent(QPaintEvent*)
{
    if (m_overhang && m_overhang->isAttached())
        return;
    // A card on its own (a window, a splitter pane) paints what fits inside it.
    QPainter painter(this);
    paintSurface(painter, rect());
}

TavikCard* tavikCard(QWidget* content, bool narrow)
{
    auto* card = new TavikCard(narrow);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    return card;
}
