// URLNormalizer: a domain is lower-case text that matches itself, its
// subdomains and its "*." pattern, and no longer name that merely ends like it.
#include "FuzzSupport.h"
#include "TavikAppCore/Services/URLNormalizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto domain = URLNormalizer::domain(url);
    // The same text as a pattern against a fixed domain must not crash either.
    URLNormalizer::matches(QStringLiteral("mail.example.com"), url);
    // The host "www." leaves an empty domain, as the rule says.
    if (!domain || domain->isEmpty())
        return 0;
    const QString& d = *domain;
    FUZZ_CHECK(d.toLower() == d);
    FUZZ_CHECK(URLNormalizer::matches(d, d));
    FUZZ_CHECK(URLNormalizer::matches(QStringLiteral("sub.") + d, d));
    FUZZ_CHECK(URLNormalizer::matches(d, QStringLiteral("*.") + d));
    FUZZ_CHECK(!URLNormalizer::matches(QStringLiteral("x") + d, d));
    FUZZ_CHECK(URLNormalizer::isExcluded(url, {d}));
    FUZZ_CHECK(URLNormalizer::isIdleExempt(url, {QStringLiteral("*.") + d}));
    return 0;
}
