#pragma once

#include <QColor>
#include <QtGlobal>

// The two appearances of the interface.
enum class Appearance { light, dark };

// A fixed sRGB colour from a 24-bit value RRGGBB; the top byte is ignored and
// `alpha` becomes the colour's opacity unchanged.
QColor colorFromHex(quint32 hex, double alpha = 1);

// A colour with a light and a dark value, resolved each time it is drawn.
struct AdaptiveColor {
    quint32 light = 0;
    quint32 dark = 0;
    double lightAlpha = 1;
    double darkAlpha = 1;

    static constexpr AdaptiveColor adaptive(quint32 light, quint32 dark, double lightAlpha = 1,
                                            double darkAlpha = 1)
    {
        return {light, dark, lightAlpha, darkAlpha};
    }

    QColor resolve(Appearance appearance) const;
    // Resolved against the appearance the process draws in now.
    QColor current() const { return resolve(currentAppearance()); }
    // The same colour with both alphas multiplied by `factor`.
    constexpr AdaptiveColor opacity(double factor) const
    {
        return {light, dark, lightAlpha * factor, darkAlpha * factor};
    }

    bool operator==(const AdaptiveColor&) const = default;

    // The appearance every window draws in; set only by ThemeController.
    // Safe from any thread.
    static Appearance currentAppearance();
    static void setCurrentAppearance(Appearance appearance);
};
