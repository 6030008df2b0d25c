#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/ColorSchemePortal.h"

#include <QObject>
#include <QPalette>
#include <QString>

// The one process-wide theme object: decides the appearance from the theme
// mode the application stores ("system", "light", "dark"), makes every
// adaptive colour resolve to it, rebuilds the application palette from the
// tokens and repaints every widget when it changes. "system" (and any text
// that is not one of the three) follows the desktop's colour-scheme
// preference; light when the desktop states none.
class ThemeController : public QObject
{
    Q_OBJECT

public:
    // Created on first use, owned by the application object.
    static ThemeController& shared();

    QString themeMode() const { return m_mode; }
    void setThemeMode(const QString& mode);

    Appearance appearance() const { return AdaptiveColor::currentAppearance(); }

    // The application palette for one appearance, built from the tokens.
    static QPalette palette(Appearance appearance);

Q_SIGNALS:
    void appearanceChanged(Appearance appearance);

private:
    explicit ThemeController(QObject* parent);

    bool followsSystem() const;
    void onSystemScheme(ColorSchemePortal::Scheme scheme);
    void apply(Appearance appearance);

    QString m_mode;
    ColorSchemePortal* m_portal = nullptr;
};
