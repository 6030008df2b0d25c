#pragma once

#include <QString>
#include <optional>

// The logging call for free-text diagnostic lines: the text alone decides
// whether a line is filed as an error or as an event (AppLogService).
namespace VQLog {

// An error record (source "VQLog", category "InterfaceError") when the
// lower-cased line contains one of "failed", "failure", "error", "실패",
// "오류", "timeout", "denied", "invalid", "fail"; else an event record.
void write(const QString& line);

// "scheme://host" of an address and nothing more (no port, user, path,
// query or fragment): "-" for an absent or empty text, "invalid" for one that
// does not parse, "unknown" for a missing scheme or host.
QString urlSummary(const std::optional<QString>& text);

} // namespace VQLog
