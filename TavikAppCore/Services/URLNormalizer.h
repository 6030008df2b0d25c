#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Page URLs to domains, and domain patterns of the settings.
namespace URLNormalizer {

// The lower-cased host without one leading "www."; nothing for an absent
// text, one the parser rejects, or a URL without a host.
std::optional<QString> domain(const std::optional<QString>& url);

// "example.com" and "*.example.com" both match the domain itself and every
// subdomain; the dot boundary keeps "notexample.com" out. Neither side is trimmed.
bool matches(const QString& domain, const QString& pattern);

bool isExcluded(const std::optional<QString>& url, const QStringList& excludedDomains);
bool isIdleExempt(const std::optional<QString>& url, const QStringList& exemptDomains);

} // namespace URLNormalizer
