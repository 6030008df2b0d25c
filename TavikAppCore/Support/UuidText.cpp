#include "UuidText.h"

namespace UuidText {

QString format(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parse(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool hyphenSlot = i == 8 || i == 13 || i == 18 || i == 23;
        // Range first: isxdigit of a negative char (U+0080..U+00FF) is undefined.
        if (hyphenSlot ? c != u'-' : c.unicode() > 0x7f || !isxdigit(c.unicode()))
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

} // namespace UuidText
