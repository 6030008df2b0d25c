#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

class TavikOverhang;

// The decorated card behind panels, banners and gallery cards: a translucent
// rounded surface with an outline, two faint leafy branches, a blush circle
// overhanging the lower leading corner and a small drop shadow. Its content
// sits inside 16 points of padding (14 when narrow) and goes into the card's
// layout. The surface is painted beneath the card (TavikOverhang), so the
// circle and the shadow may reach past the card's edges while layouts see the
// card's true size; leave 13 points around a card for them.
class TavikCard : public QWidget
{
    Q_OBJECT

public:
    explicit TavikCard(bool narrow = false, QWidget* parent = nullptr);

    bool isNarrow() const { return m_narrow; }
    static qreal padding(bool narrow) { return narrow ? 14 : 16; }

    // Where the ornaments lie on a card of `size`, in the card's coordinates.
    struct Ornaments {
        QRectF topBranch;    // LeafBranchView(42) at 0.28
        QRectF blushCircle;  // 34 points, blush at 0.1
        QRectF bottomBranch; // LeafBranchView(54) at 0.15

        bool operator==(const Ornaments&) const = default;
    };
    static Ornaments ornaments(QSizeF size);
    // Everything the surface paints (shadow and ornaments included).
    static QRectF reach(QSizeF size);
    // Paints the whole surface of a card occupying `rect`.
    static void paintSurface(QPainter& painter, const QRectF& rect);

    // The sibling that paints the surface; null while the card has no parent.
    TavikOverhang* overhang() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void paintSurfaceDirect(QPainter& painter, const QRectF& rect);
    // A card too tall to keep whole; false when it cannot be drawn that way.
    static bool paintTallSurface(QPainter& painter, const QRectF& rect);

    bool m_narrow;
    QPointer<TavikOverhang> m_overhang;
};

// Puts `content` on a card, as the only item of its layout.
TavikCard* tavikCard(QWidget* content, bool narrow = false);
