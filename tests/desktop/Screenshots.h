#pragma once

// Shots of a window as the screen shows it, for people to look at.
#include "support/Settle.h"

#include "TavikApp/UI/Components/ThemeController.h"

#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace Screenshots {

// `window` as the X server shows it now, once what the test changed has
// been painted, saved to `path`. False when it is not shown or the file
// cannot be written.
inline bool save(QWidget& window, const QString& path)
{
    if (!Settle::framed(window)) {
        qWarning("%s: the window is not on the screen", qPrintable(path));
        return false;
    }
    const QPixmap screen = window.screen()->grabWindow(window.winId());
    qInfo("%s", qPrintable(path));
    return screen.save(path);
}

// `window` in each appearance of `modes`, saved to `dir` as
// "<name>-<mode>.png"; light again afterwards. False when a shot fails.
inline bool shoot(QWidget& window, const QDir& dir, const QString& name,
                  const QStringList& modes = {QStringLiteral("light"), QStringLiteral("dark")})
{
    ThemeController& theme = ThemeController::shared();
    bool saved = true;
    for (const QString& mode : modes) {
        theme.setThemeMode(mode);
        saved = save(window, dir.filePath(QStringLiteral("%1-%2.png").arg(name, mode))) && saved;
    }
    theme.setThemeMode(QStringLiteral("light"));
    return saved;
}

} // namespace Screenshots
