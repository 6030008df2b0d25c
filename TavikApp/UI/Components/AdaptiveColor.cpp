#include "AdaptiveColor.h"

#include <atomic>

namespace {
std::atomic<Appearance> g_appearance{Appearance::light};
}

QColor colorFromHex(quint32 hex, double alpha)
{
    return QColor::fromRgbF(float(((hex >> 16) & 0xFF) / 255.0), float(((hex >> 8) & 0xFF) / 255.0),
                            float((hex & 0xFF) / 255.0), float(alpha));
}

QColor AdaptiveColor::resolve(Appearance appearance) const
{
    return appearance == Appearance::dark ? colorFromHex(dark, darkAlpha)
                                          : colorFromHex(light, lightAlpha);
}

Appearance AdaptiveColor::currentAppearance()
{
    return g_appearance.load(std::memory_order_relaxed);
}

void AdaptiveColor::setCurrentAppearance(Appearance appearance)
{
    g_appearance.store(appearance, std::memory_order_relaxed);
}
