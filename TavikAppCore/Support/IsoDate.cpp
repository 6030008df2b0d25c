#include "IsoDate.h"

namespace {

bool readDigits(QStringView text, qsizetype& pos, int count, int& value)
{
    if (pos + count > text.size())
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    pos += count;
    value = v;
    return true;
}

bool expect(QStringView text, qsizetype& pos, char16_t c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// The digits at [from, from + count) as a number; -1 when one is no ASCII digit.
int digitsAt(const char16_t* units, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const unsigned d = unsigned(units[i]) - u'0';
        if (d > 9)
            return -1;
        v = v * 10 + int(d);
    }
    return v;
}

// The form this program writes, "YYYY-MM-DDTHH:MM:SS.mmmZ" in the years 1
// to 9999, read straight into UTC milliseconds; nothing when the text has
// another form or a field out of range (the full reader then decides). The
// store reads two such dates for every session it fetches.
std::optional<qint64> writtenFormMSecs(QStringView text)
{
    if (text.size() != 24)
        return std::nullopt;
    const char16_t* u = text.utf16();
    if (u[4] != u'-' || u[7] != u'-' || u[10] != u'T' || u[13] != u':' || u[16] != u':' || u[19] != u'.'
        || u[23] != u'Z')
        return std::nullopt;
    const int year = digitsAt(u, 0, 4), month = digitsAt(u, 5, 2), day = digitsAt(u, 8, 2);
    const int hour = digitsAt(u, 11, 2), minute = digitsAt(u, 14, 2), second = digitsAt(u, 17, 2);
    const int millis = digitsAt(u, 20, 3);
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59 || millis < 0)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr int monthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > monthLengths[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    // Days since 1970-01-01 in the proleptic Gregorian calendar, as QDate counts them.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400, yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 days = qint64(era) * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
    return days * 86400000 + (qint64(hour) * 3600 + minute * 60 + second) * 1000 + millis;
}

void putDigits(char16_t* out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

// UTC milliseconds as "YYYY-MM-DDTHH:MM:SS[.mmm]Z" without QLocale, which
// costs more than the rest of a row's binding: every stored session and
// every push writes dates. Null outside the years 1 to 9999 (Qt then writes
// what it writes there).
QString writtenForm(qint64 msecs, bool withMillis)
{
    constexpr qint64 msPerDay = 86400000;
    qint64 days = msecs / msPerDay, msOfDay = msecs % msPerDay;
    if (msOfDay < 0) {
        msOfDay += msPerDay;
        --days;
    }
    // The civil date of a day count since 1970-01-01, proleptic Gregorian.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999)
        return {};
    const int seconds = int(msOfDay / 1000);
    QString text(withMillis ? 24 : 20, Qt::Uninitialized);
    char16_t* u = reinterpret_cast<char16_t*>(text.data());
    putDigits(u, int(year), 4);
    u[4] = u'-';
    putDigits(u + 5, month, 2);
    u[7] = u'-';
    putDigits(u + 8, day, 2);
    u[10] = u'T';
    putDigits(u + 11, seconds / 3600, 2);
    u[13] = u':';
    putDigits(u + 14, seconds / 60 % 60, 2);
    u[16] = u':';
    putDigits(u + 17, seconds % 60, 2);
    if (withMillis) {
        u[19] = u'.';
        putDigits(u + 20, int(msOfDay % 1000), 3);
    }
    u[withMillis ? 23 : 19] = u'Z';
    return text;
}

} // namespace

namespace IsoDate {

std::optional<QDateTime> parse(QStringView text)
{
    if (const auto msecs = writtenFormMSecs(text))
        return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, pos, 4, year) || !expect(text, pos, u'-') || !readDigits(text, pos, 2, month)
        || !expect(text, pos, u'-') || !readDigits(text, pos, 2, day) || !expect(text, pos, u'T')
        || !readDigits(text, pos, 2, hour) || !expect(text, pos, u':') || !readDigits(text, pos, 2, minute)
        || !expect(text, pos, u':') || !readDigits(text, pos, 2, second))
        return std::nullopt;

    int millis = 0;
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        int digits = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            if (digits < 3)
                millis = millis * 10 + (text[pos].unicode() - u'0');
            ++digits;
            ++pos;
        }
        if (digits == 0 || digits > 9)
            return std::nullopt;
        for (int i = digits; i < 3; ++i)
            millis *= 10;
    }

    int offsetSeconds = 0;
    if (pos >= text.size())
        return std::nullopt; // a zone designator is required
    if (text[pos] == u'Z') {
        ++pos;
    } else if (text[pos] == u'+' || text[pos] == u'-') {
        const int sign = text[pos] == u'+' ? 1 : -1;
        ++pos;
        int oh = 0, om = 0;
        if (!readDigits(text, pos, 2, oh) || !expect(text, pos, u':') || !readDigits(text, pos, 2, om))
            return std::nullopt;
        if (oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Straight to UTC milliseconds: far cheaper than a QDateTime with an offset.
    constexpr qint64 unixEpochJulianDay = 2440588;
    const qint64 msecs = (date.toJulianDay() - unixEpochJulianDay) * 86400000
        + (qint64(hour) * 3600 + minute * 60 + second - offsetSeconds) * 1000 + millis;
    // An offset can carry the instant past year 1 or 9999, where the written
    // form (four-digit year, UTC) could not be read back.
    static const qint64 earliest = (QDate(1, 1, 1).toJulianDay() - unixEpochJulianDay) * 86400000;
    static const qint64 latest = (QDate(10000, 1, 1).toJulianDay() - unixEpochJulianDay) * 86400000 - 1;
    if (msecs < earliest || msecs > latest)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString format(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return {};
    if (QString text = writtenForm(dateTime.toMSecsSinceEpoch(), true); !text.isNull())
        return text;
    return dateTime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString formatWholeSeconds(const QDateTime& dateTime)
{
    if (dateTime.isValid()) {
        if (QString text = writtenForm(dateTime.toMSecsSinceEpoch(), false); !text.isNull())
            return text;
    }
    return dateTime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

} // namespace IsoDate
