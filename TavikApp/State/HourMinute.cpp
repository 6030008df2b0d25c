#include "HourMinute.h"

#include <QList>

namespace {

std::optional<int> wholeNumber(QStringView piece)
{
    qsizetype i = (piece.startsWith(u'+') || piece.startsWith(u'-')) ? 1 : 0;
    if (i == piece.size())
        return std::nullopt;
    for (qsizetype k = i; k < piece.size(); ++k) {
        // Only ASCII digits: no blanks, no other scripts' digits.
        if (piece[k] < u'0' || piece[k] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = piece.toLongLong(&ok, 10);
    if (!ok || value < -1000 || value > 1000)
        return std::nullopt;
    return int(value);
}

} // namespace

std::optional<std::pair<int, int>> parseHourMinute(QStringView text)
{
    QList<QStringView> pieces;
    for (QStringView piece : text.tokenize(u':', Qt::SkipEmptyParts))
        pieces.append(piece);
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<int> hour = wholeNumber(pieces[0]);
    const std::optional<int> minute = wholeNumber(pieces[1]);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        return std::nullopt;
    return std::pair{*hour, *minute};
}
