#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QPointer>
#include <QPushButton>

class TavikEasedFlag;
class TavikOverhang;

// The capsule text button in one of four tones, with hover, press and
// disabled looks; hover eases over 0.12 s and press over 0.1 s. Its text is
// shown verbatim ("&" is no mnemonic). The drop shadow and the keyboard
// focus ring are painted beneath it (TavikOverhang).
class TavikPillButton : public QPushButton
{
    Q_OBJECT

public:
    struct State {
        bool enabled = true;
        bool pressed = false;
        bool hovering = false;
    };

    // What a tone looks like in one state: the three colours, the opacity
    // each is drawn at (on top of its own alpha), and the scale.
    struct Look {
        AdaptiveColor foreground;
        AdaptiveColor fill;
        AdaptiveColor border;
        qreal foregroundOpacity = 1;
        qreal fillOpacity = 1;
        qreal borderOpacity = 1;
        qreal shadowOpacity = 0;
        qreal scale = 1;

        QColor foregroundColor(Appearance appearance) const;
        QColor fillColor(Appearance appearance) const;
        QColor borderColor(Appearance appearance) const;
        // The shadow is the fill colour at the shadow opacity.
        QColor shadowColor(Appearance appearance) const;
        // The numbers eased from this look towards `other` by `t` (0 to 1).
        Look towards(const Look& other, qreal t) const;
    };

    static constexpr qreal minHeight = 44;
    static constexpr qreal horizontalPadding = 12;
    static constexpr qreal verticalPadding = 8;
    static constexpr qreal pressedScale = 0.97;
    static constexpr qreal shadowRadius = 3;
    static constexpr qreal shadowY = 1;

    static Look look(Theme::Tone tone, State state);

    TavikPillButton(const QString& text, Theme::Tone tone, QWidget* parent = nullptr);

    Theme::Tone tone() const { return m_tone; }
    void setTone(Theme::Tone tone);
    QString text() const { return m_text; }
    void setText(const QString& text);
    // An optional symbol before the text.
    QString systemImage() const { return m_systemImage; }
    void setSystemImage(const QString& name);

    // The look drawn now, with hover and press part way while they ease.
    Look currentLook() const;
    bool showsFocusRing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void paintOverhang(QPainter& painter, QSizeF size) const;
    QRectF capsule() const;

    Theme::Tone m_tone;
    QString m_text;
    QString m_systemImage;
    bool m_keyboardFocus = false;
    TavikEasedFlag* m_hover;
    TavikEasedFlag* m_press;
    QPointer<TavikOverhang> m_overhang;
};
