#pragma once

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

// Hover and press feedback of the shared controls: ease-out curves of 0.12 s
// (hover) and 0.1 s (press).
namespace TavikMotion {
inline constexpr int hoverMs = 120;
inline constexpr int pressMs = 100;
// The cubic ease-out curve (0, 0) (0.58, 1) (1, 1).
QEasingCurve easeOut();
} // namespace TavikMotion

// A flag shown as a value that eases from 0 to 1 (on) and back over a fixed
// time; `changed` follows every step, so the owner repaints.
class TavikEasedFlag : public QObject
{
    Q_OBJECT

public:
    TavikEasedFlag(int durationMs, QObject* parent);

    bool target() const { return m_target; }
    qreal value() const { return m_value; }
    // Eases towards the new state; a repeated state changes nothing.
    void setTarget(bool on);
    // Jumps to the state without easing.
    void snapTo(bool on);

Q_SIGNALS:
    void changed();

private:
    QVariantAnimation* m_animation;
    bool m_target = false;
    qreal m_value = 0;
};
