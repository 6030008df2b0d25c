#include "VQLog.h"

#include "AppLogService.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace VQLog {

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether the rest of `keyword` follows its first letter at `at`.
bool restFollows(QStringView line, qsizetype at, QLatin1StringView keyword)
{
    if (line.size() - at < keyword.size())
        return false;
    for (qsizetype k = 1; k < keyword.size(); ++k) {
        if (asciiLower(line[at + k].unicode()) != char16_t(keyword[k].unicode()))
            return false;
    }
    return true;
}

// Lower-casing an ASCII line changes only its capitals, so such a line is
// searched in place, without a lower-cased copy; any other line is
// lower-cased first, as the rule reads.
bool mentionsError(const QString& line)
{
    if (QtPrivate::isAscii(line)) {
        // "failed" and "failure" hold "fail"; the Korean words cannot occur.
        for (qsizetype at = 0; at < line.size(); ++at) {
            QLatin1StringView keyword;
            switch (asciiLower(line[at].unicode())) {
            case u'f': keyword = "fail"_L1; break;
            case u'e': keyword = "error"_L1; break;
            case u't': keyword = "timeout"_L1; break;
            case u'd': keyword = "denied"_L1; break;
            case u'i': keyword = "invalid"_L1; break;
            default: continue;
            }
            if (restFollows(line, at, keyword))
                return true;
        }
        return false;
    }
    static const QStringList keywords = {
        u"failed"_s, u"failure"_s, u"error"_s, u"실패"_s, u"오류"_s, u"timeout"_s, u"denied"_s, u"invalid"_s, u"fail"_s,
    };
    const QString lower = line.toLower();
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const QString& keyword) { return lower.contains(keyword); });
}

} // namespace

void write(const QString& line)
{
    static const QString source = u"VQLog"_s;
    if (mentionsError(line))
        AppLogService::logInterfaceError(source, line, std::nullopt);
    else
        AppLogService::logEvent(source, line, std::nullopt);
}

QString urlSummary(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return u"-"_s;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return u"invalid"_s;
    const QString scheme = url.scheme().isEmpty() ? u"unknown"_s : url.scheme();
    const QString host = url.host().isEmpty() ? u"unknown"_s : url.host();
    return scheme + u"://"_s + host;
}

} // namespace VQLog
