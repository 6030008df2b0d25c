#include "LocaleFormat.h"

using namespace Qt::StringLiterals;

namespace LocaleFormat {

QLocale korean()
{
    return QLocale(QLocale::Korean, QLocale::SouthKorea);
}

QString shortTime(const QDateTime& moment)
{
    return korean().toString(moment.toLocalTime().time(), QLocale::ShortFormat);
}

QString abbreviatedDate(const QDateTime& moment)
{
    return korean().toString(moment.toLocalTime().date(), dateEditFormat());
}

QString shortDateTime(const QDateTime& moment)
{
    return abbreviatedDate(moment) + u' ' + shortTime(moment);
}

QString shortDate(const QDateTime& moment)
{
    return korean().toString(moment.toLocalTime().date(), QLocale::ShortFormat);
}

QString pattern(const QDateTime& moment, const QString& format)
{
    return korean().toString(moment.toLocalTime(), format);
}

QString dateEditFormat()
{
    return u"yyyy년 M월 d일"_s;
}

QString dateTimeEditFormat()
{
    return u"yyyy년 M월 d일 HH:mm"_s;
}

} // namespace LocaleFormat
