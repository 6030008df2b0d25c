#pragma once

#include <QWidget>
#include <optional>

// The frame of a whole screen's content: the content takes the offered width
// up to `maxWidth` (no cap when absent), sits at the leading edge, and has
// `padding` on every edge outside that cap, so a capped screen is at most
// maxWidth + 2 × padding wide.
class TavikScreenContent : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal defaultPadding = 20;

    TavikScreenContent(QWidget* content, qreal padding = defaultPadding, std::optional<qreal> maxWidth = std::nullopt,
                       QWidget* parent = nullptr);
    // The content as a layout, whose widgets become this widget's children:
    // cards inside then have the padding as room for their ornaments.
    TavikScreenContent(QLayout* content, qreal padding = defaultPadding, std::optional<qreal> maxWidth = std::nullopt,
                       QWidget* parent = nullptr);

    // The content area (the widget's or the layout's geometry).
    QRect contentRect() const;
    qreal padding() const { return m_padding; }
    std::optional<qreal> maxWidth() const { return m_maxWidth; }

private:
    class Layout;
    Layout* makeLayout();

    qreal m_padding;
    std::optional<qreal> m_maxWidth;
};

// Every caller names the cap (a number, or std::nullopt for none).
TavikScreenContent* tavikScreenContent(QWidget* content, qreal padding, std::optional<qreal> maxWidth);
TavikScreenContent* tavikScreenContent(QLayout* content, qreal padding, std::optional<qreal> maxWidth);
