#include "LocaleFormat.h"

#include <QLocale>

namespace LocaleFormat {

QString shortTime(const QDateTime& moment)
{
    return QLocale().toString(moment.toLocalTime().time(), QLocale::ShortFormat);
}

QString shortDateTime(const QDateTime& moment)
{
    return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
}

QString shortDate(const QDateTime& moment)
{
    return QLocale().toString(moment.toLocalTime().date(), QLocale::ShortFormat);
}

} // namespace LocaleFormat
