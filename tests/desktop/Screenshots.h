#pragma once

// Shots of a window as the screen shows it, for people to look at.
#include "TavikApp/UI/Components/ThemeController.h"

#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace Screenshots {

// `window` in each appearance of `modes`, saved to `dir` as
// "<name>-<mode>.png"; light again afterwards. False when a file cannot be
// written.
inline bool shoot(QWidget& window, const QDir& dir, const QString& name,
                  const QStringList& modes = {QStringLiteral("light"), QStringLiteral("dark")})
{
    ThemeController& theme = ThemeController::shared();
    bool saved = true;
    for (const QString& mode : modes) {
        theme.setThemeMode(mode);
        QTest::qWait(250);
        const QPixmap screen = window.screen()->grabWindow(window.winId());
        const QString path = dir.filePath(QStringLiteral("%1-%2.png").arg(name, mode));
        saved = screen.save(path) && saved;
        qInfo("%s", qPrintable(path));
    }
    theme.setThemeMode(QStringLiteral("light"));
    return saved;
}

} // namespace Screenshots
