#pragma once

#include <QString>
#include <QUuid>
#include <optional>

// Identifiers travel and are stored as upper-case text without braces
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), whatever case QUuid prints in.
namespace UuidText {

QString format(const QUuid& id);

// Accepts the 36-character hyphenated form in either letter case, nothing else.
std::optional<QUuid> parse(QStringView text);

} // namespace UuidText
