// The set-up that screenshot tests share: where the shots go, a pointer out
// of the way, and the locale the screens are read in.
#pragma once

#include <QCursor>
#include <QDir>
#include <QLocale>
#include <QString>

namespace ScreenshotDir {

// $TAVIK_SCREENSHOT_DIR, else `folder` under the temporary folder, made when
// missing; false when it cannot be. The pointer then goes clear of the
// windows, so no hover comes from it.
[[nodiscard]] inline bool open(QDir& dir, const QString& folder)
{
    dir.setPath(qEnvironmentVariable("TAVIK_SCREENSHOT_DIR", QDir::tempPath() + u'/' + folder));
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    QCursor::setPos(1599, 999);
    return true;
}

// Dates and numbers as a Korean user reads them; resetLocale() in cleanupTestCase.
inline void useKoreanLocale()
{
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
}

inline void resetLocale()
{
    QLocale::setDefault(QLocale::c());
}

} // namespace ScreenshotDir
