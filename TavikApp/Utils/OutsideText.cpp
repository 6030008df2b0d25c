#include "OutsideText.h"

#include <QTextDocument>
#include <algorithm>

namespace OutsideText {

namespace {

bool isReorderingControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString shown(const QString& text)
{
    const auto first =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return isReorderingControl(c.unicode()); });
    if (first == text.cend())
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isReorderingControl(c.unicode()))
            out += c;
    }
    return out;
}

QString toolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(shown(text), Qt::WhiteSpaceNormal);
}

} // namespace OutsideText
