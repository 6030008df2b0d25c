#include "VQLog.h"

#include "AppLogService.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace VQLog {

void write(const QString& line)
{
    static const QString source = u"VQLog"_s;
    static const QStringList errorKeywords = {
        u"failed"_s, u"failure"_s, u"error"_s, u"실패"_s, u"오류"_s, u"timeout"_s, u"denied"_s, u"invalid"_s, u"fail"_s,
    };
    const QString lower = line.toLower();
    const bool isError = std::any_of(errorKeywords.begin(), errorKeywords.end(),
                                     [&](const QString& keyword) { return lower.contains(keyword); });
    if (isError)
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
