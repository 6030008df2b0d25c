#include "UuidText.h"

namespace UuidText {

QString format(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parse(QStringView text)
{
    // Decoded in one pass: stores and answers hold many of them.
    if (text.size() != 36)
        return std::nullopt;
    uchar bytes[16];
    int n = 0;
    for (qsizetype i = 0; i < 36; i += 2) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-')
                return std::nullopt;
            ++i;
        }
        int pair = 0;
        for (qsizetype j = i; j < i + 2; ++j) {
            const char16_t c = text[j].unicode();
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else
                return std::nullopt;
            pair = pair * 16 + digit;
        }
        bytes[n++] = uchar(pair);
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

} // namespace UuidText
