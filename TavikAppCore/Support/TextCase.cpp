#include "TextCase.h"

#include <unicode/ustring.h>

#include <algorithm>

namespace TextCase {

QString lower(const QString& text)
{
    // ASCII has no context rules; QString shares a text that is lower-case already.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const auto sourceLength = int32_t(text.size());
    // Lower-casing seldom lengthens a text; when it does, ICU says by how much.
    QString out(text.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        u_strToLower(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), source, sourceLength, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        status = U_ZERO_ERROR;
        length =
            u_strToLower(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), source, sourceLength, "", &status);
    }
    if (U_FAILURE(status))
        return text.toLower();
    out.resize(length);
    return out;
}

} // namespace TextCase
