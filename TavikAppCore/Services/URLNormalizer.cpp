#include "URLNormalizer.h"

#include <QUrl>

namespace URLNormalizer {

std::optional<QString> domain(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    // Tolerant, as browsers are: a raw "|" or "{" in a query must not cost a page its domain
    // (and with it the exclusion of a password manager).
    const QUrl parsed(*url, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.isRelative())
        return std::nullopt;
    QString host = parsed.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return std::nullopt;
    host = host.toLower();
    if (host.startsWith(QLatin1StringView("www.")))
        host.remove(0, 4);
    return host;
}

bool matches(const QString& domain, const QString& pattern)
{
    const QString p = pattern.toLower();
    if (domain == p)
        return true;
    if (p.startsWith(QLatin1StringView("*."))) {
        const QStringView base = QStringView(p).mid(2);
        return domain == base
            || (domain.size() > base.size() && domain.endsWith(base) && domain[domain.size() - base.size() - 1] == u'.');
    }
    return domain.size() > p.size() && domain.endsWith(p) && domain[domain.size() - p.size() - 1] == u'.';
}

namespace {
bool matchesAny(const std::optional<QString>& url, const QStringList& patterns)
{
    const auto d = domain(url);
    if (!d)
        return false;
    for (const QString& pattern : patterns) {
        if (matches(*d, pattern))
            return true;
    }
    return false;
}
} // namespace

bool isExcluded(const std::optional<QString>& url, const QStringList& excludedDomains)
{
    return matchesAny(url, excludedDomains);
}

bool isIdleExempt(const std::optional<QString>& url, const QStringList& exemptDomains)
{
    return matchesAny(url, exemptDomains);
}

} // namespace URLNormalizer
