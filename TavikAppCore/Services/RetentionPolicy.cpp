#include "RetentionPolicy.h"

#include <algorithm>

namespace RetentionPolicy {

QDateTime cutoffDate(qint64 retentionDays, const QDateTime& now)
{
    // In double, as the days may be any 64-bit number; clamped to about
    // ±285,000 years so the conversion back to milliseconds stays defined.
    constexpr double limit = 9007199254740992.0; // 2^53 ms
    const double msecs = double(now.toMSecsSinceEpoch()) - double(retentionDays) * 86'400'000.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(msecs, -limit, limit)), Qt::UTC);
}

bool shouldDelete(const QDateTime& date, qint64 retentionDays, const QDateTime& now)
{
    return date < cutoffDate(retentionDays, now);
}

} // namespace RetentionPolicy
