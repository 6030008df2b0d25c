#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QLabel>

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

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();

    AdaptiveColor m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
};
