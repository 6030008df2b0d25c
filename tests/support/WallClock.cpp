#include "WallClock.h"

namespace {
const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm");
}

namespace WallClock {

QDateTime at(const QString& text)
{
    const QDateTime t = QDateTime::fromString(text, kFormat);
    if (!t.isValid())
        qFatal("not a local time: %s", qPrintable(text));
    return t;
}

QString of(const QDateTime& moment)
{
    return moment.toLocalTime().toString(kFormat);
}

} // namespace WallClock
