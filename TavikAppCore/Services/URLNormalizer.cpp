#include "URLNormalizer.h"

#include "TavikAppCore/Support/TextCase.h"

#include <QUrl>

namespace {

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}

} // namespace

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
    // The ASCII form: decoding gives Unicode only for the top-level domains on
    // Qt's list, so one site would have two names.
    QString host = parsed.host(QUrl::EncodeUnicode);
    if (host.isEmpty())
        return std::nullopt;
    host = host.toLower();
    if (host.startsWith(QLatin1StringView("www.")))
        host.remove(0, 4);
    return host;
}

QString asciiForm(const QString& domain)
{
    if (isAscii(domain))
        return domain;
    QStringList labels = domain.split(u'.');
    for (QString& label : labels) {
        // A label with capitals stays as it is, so it still differs from the
        // lower-case host as it did before conversion.
        if (isAscii(label) || TextCase::lower(label) != label)
            continue;
        const QByteArray ace = QUrl::toAce(label);
        if (!ace.isEmpty())
            label = QString::fromLatin1(ace);
    }
    return labels.join(u'.');
}

bool matches(const QString& domain, const QString& pattern)
{
    const QString p = asciiForm(TextCase::lower(pattern));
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
