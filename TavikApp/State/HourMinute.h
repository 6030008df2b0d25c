#pragma once

#include <QStringView>
#include <optional>
#include <utility>

// The one reader of the settings record's "HH:mm" texts (the automatic
// report's time, the work-day bounds). Split at ":" with empty pieces
// dropped; exactly two pieces, each an optional sign and ASCII digits, hour
// 0 to 23 and minute 0 to 59. "9:5" gives 9 and 5; anything else gives none.
std::optional<std::pair<int, int>> parseHourMinute(QStringView text);
