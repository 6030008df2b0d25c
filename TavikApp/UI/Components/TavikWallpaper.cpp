#include "TavikWallpaper.h"

#include "TavikApp/UI/Components/LeafBranchView.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TavikWallpaper::TavikWallpaper(Density density, QWidget* parent)
    : QWidget(parent)
    , m_density(density)
{
}

void TavikWallpaper::setDensity(Density density)
{
    m_density = density;
    update();
}

QList<WallpaperMotif> TavikWallpaper::branches(QSizeF size, Density density)
{
    const qreal w = qMax<qreal>(size.width(), 1);
    const qreal h = qMax<qreal>(size.height(), 1);
    QList<WallpaperMotif> motifs = {
        {u"branch-top"_s, 0.15 * w, 0.10 * h, 150, -10, 0.18},
        {u"branch-side"_s, 0.84 * w, 0.52 * h, 118, 18, 0.15},
        {u"branch-bottom"_s, 0.36 * w, 0.92 * h, 138, 6, 0.13},
    };
    const int kept = density == Density::quiet ? 1 : density == Density::standard ? 2 : 3;
    return motifs.first(kept);
}

void TavikWallpaper::paint(QPainter& painter, const QRectF& rect, Density density)
{
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, Theme::appBackground().current());
    for (const WallpaperMotif& motif : branches(rect.size(), density)) {
        const QSizeF frame = LeafBranchView::sizeFor(motif.size);
        painter.save();
        painter.translate(rect.topLeft() + QPointF(motif.x, motif.y));
        painter.rotate(motif.rotation);
        painter.setOpacity(motif.opacity);
        LeafBranchView::paint(painter, QPointF(-frame.width() / 2, -frame.height() / 2), motif.size);
        painter.restore();
    }
    painter.restore();
}

void TavikWallpaper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_density);
}

TavikWallpaper* tavikWallpaper(QWidget* content, TavikWallpaper::Density density)
{
    auto* wallpaper = new TavikWallpaper(density);
    auto* layout = new QVBoxLayout(wallpaper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    return wallpaper;
}
