#pragma once

#include <QPointer>
#include <QWidget>

class TavikOverhang;

// The label of one destination row in the sidebar: an icon square, the
// destination's name (verbatim) and the rest of the row; the selected row is
// a leaf-green bar with a glow beneath it (painted under the label, see
// TavikOverhang). It keeps no state and takes no input: selection is the
// sidebar's. Delegates can draw it with `paint`.
class TavikNavLabel : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal iconBox = 24;
    static constexpr qreal iconRadius = 9;
    static constexpr qreal symbolTextSize = 14;
    static constexpr qreal spacing = 10;
    static constexpr qreal verticalPadding = 6;
    static constexpr qreal horizontalPadding = 8;
    static constexpr qreal barRadius = 16;

    TavikNavLabel(const QString& title, const QString& systemImage, bool isSelected = false, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString systemImage() const { return m_systemImage; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The colours of the parts; unselected rows take the palette's accent
    // (Highlight) and text (WindowText) colours.
    struct Look {
        QColor bar;
        QColor iconSquare;
        QColor symbol;
        QColor title;
        QColor glow;
    };
    static Look look(bool selected, const QPalette& palette);
    static QFont titleFont();
    static QSize sizeFor(const QString& title);
    static void paint(QPainter& painter, const QRectF& rect, const QString& title, const QString& systemImage,
                      bool selected, const QPalette& palette);
    // The glow beneath a selected row of `rect`.
    static void paintGlow(QPainter& painter, const QRectF& rect);
    static QRectF glowReach(QSizeF size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_systemImage;
    bool m_selected;
    QPointer<TavikOverhang> m_overhang;
};
