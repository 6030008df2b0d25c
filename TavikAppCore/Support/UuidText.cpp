#include "UuidText.h"

#include <array>

namespace UuidText {

QString format(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

namespace {

// The value of each ASCII hex digit, -1 for every other unit below 128.
constexpr auto kHexValues = [] {
    std::array<qint8, 128> table{};
    table.fill(-1);
    for (int c = 0; c < 10; ++c)
        table['0' + c] = qint8(c);
    for (int c = 0; c < 6; ++c) {
        table['A' + c] = qint8(10 + c);
        table['a' + c] = qint8(10 + c);
    }
    return table;
}();

// Where each of the 16 bytes begins in the hyphenated form.
constexpr std::array<quint8, 16> kBytePositions{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

} // namespace

std::optional<QUuid> parse(QStringView text)
{
    // Decoded in one pass without a branch per digit: stores and answers
    // hold many of them.
    if (text.size() != 36 || text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
        return std::nullopt;
    const char16_t* units = text.utf16();
    uchar bytes[16];
    int bad = 0;
    for (int n = 0; n < 16; ++n) {
        const char16_t hi = units[kBytePositions[n]], lo = units[kBytePositions[n] + 1];
        const int h = hi < 128 ? kHexValues[hi] : -1;
        const int l = lo < 128 ? kHexValues[lo] : -1;
        bad |= h | l; // negative when either is no hex digit
        bytes[n] = uchar(((h & 0xf) << 4) | (l & 0xf));
    }
    if (bad < 0)
        return std::nullopt;
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

} // namespace UuidText
