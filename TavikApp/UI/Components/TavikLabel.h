#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QHash>
#include <QLabel>
#include <optional>

// A text in a token font and colour; the colour follows the appearance.
// Shown verbatim (plain text), never as markup, and through
// OutsideText::shown: the bidi controls of outside text are dropped.
class TavikLabel : public QLabel
{
    Q_OBJECT

public:
    TavikLabel(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent = nullptr);

    // Hides QLabel::setText: every text of a TavikLabel is shown safely.
    void setText(const QString& text);

    AdaptiveColor color() const { return m_color; }
    void setColor(const AdaptiveColor& color);

    // One line, cut with "…" where the width runs out (Qt::ElideNone, the
    // default, shows the whole text).
    Qt::TextElideMode elideMode() const { return m_elide; }
    void setElideMode(Qt::TextElideMode mode);
    // The text as it is drawn now: the whole text, or its cut form.
    QString shownText() const;

    // The width of the text laid out without wrapping (its longest line).
    int naturalWidth() const;

    QSize minimumSizeHint() const override;
    // QLabel lays a wrapped text out again for every width it is asked
    // about; a layout pass asks the same few widths many times.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();

    AdaptiveColor m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    // The natural width of the text it was measured for, until the font changes.
    mutable std::optional<std::pair<QString, int>> m_naturalWidth;
    // What the heights were measured for, and the heights by width.
    struct HeightsKey
    {
        QString text;
        QFont font;
        bool wordWrap;
        int margin;
        int indent;
        Qt::Alignment alignment;
        QMargins contents;
        bool operator==(const HeightsKey&) const = default;
    };
    HeightsKey heightsKey() const;
    mutable std::optional<HeightsKey> m_heightsKey;
    mutable QHash<int, int> m_heights;
};
