#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// One placed branch: centre (x, y) from the top-left corner, width, turn in
// degrees (clockwise) and opacity.
struct WallpaperMotif {
    QString id;
    qreal x = 0;
    qreal y = 0;
    qreal size = 0;
    qreal rotation = 0;
    qreal opacity = 1;

    bool operator==(const WallpaperMotif&) const = default;
};

// The background behind every screen: the application background with one to
// three faint leafy branches whose places follow the size. It hosts the
// screen's content as its child; the wallpaper itself takes no click.
class TavikWallpaper : public QWidget
{
    Q_OBJECT

public:
    enum class Density { quiet, standard, playful };

    explicit TavikWallpaper(Density density = Density::standard, QWidget* parent = nullptr);

    Density density() const { return m_density; }
    void setDensity(Density density);

    // The branches for an area, in drawing order.
    static QList<WallpaperMotif> branches(QSizeF size, Density density);
    static void paint(QPainter& painter, const QRectF& rect, Density density);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Density m_density;
};

// Puts `content` on a wallpaper that fills the same area, edge to edge.
TavikWallpaper* tavikWallpaper(QWidget* content, TavikWallpaper::Density density = TavikWallpaper::Density::standard);
