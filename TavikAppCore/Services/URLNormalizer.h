#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Page URLs to domains, and domain patterns of the settings.
namespace URLNormalizer {

// The lower-cased host in its ASCII form ("xn--3e0b707e.kr", never
// "한국.kr") without one leading "www."; nothing for an absent text, one the
// parser rejects, or a URL without a host.
std::optional<QString> domain(const std::optional<QString>& url);

// A domain or pattern written by a person, in the ASCII form of domain():
// each lower-case label with letters beyond ASCII becomes its "xn--" form;
// ASCII labels, labels with capitals and labels that cannot be converted
// stay as they are. Patterns and task domains pass it before a comparison.
QString asciiForm(const QString& domain);

// "example.com" and "*.example.com" both match the domain itself and every
// subdomain; the dot boundary keeps "notexample.com" out. Neither side is
// trimmed. The pattern is lower-cased and brought to the ASCII form.
bool matches(const QString& domain, const QString& pattern);

bool isExcluded(const std::optional<QString>& url, const QStringList& excludedDomains);
bool isIdleExempt(const std::optional<QString>& url, const QStringList& exemptDomains);

} // namespace URLNormalizer
