// Graphemes: the boundaries are ICU's character boundaries and never split a
// surrogate pair; count, prefix and cut agree with them. Input: UTF-16 units.
#include "FuzzSupport.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = utf16le(QByteArrayView(data, qsizetype(size)));

    QList<qsizetype> boundaries{0};
    Graphemes::Boundaries walk(text);
    for (qsizetype b = walk.next(); b != -1; b = walk.next()) {
        FUZZ_CHECK(b == text.size() || !(text[b - 1].isHighSurrogate() && text[b].isLowSurrogate()));
        boundaries.append(b);
    }
    FUZZ_CHECK(boundaries == icuBoundaries(text));
    const qsizetype clusters = boundaries.size() - 1;
    FUZZ_CHECK(Graphemes::count(text) == clusters);

    for (qsizetype m = 0; m <= std::min<qsizetype>(clusters + 1, 40); ++m) {
        const QString prefix = Graphemes::prefix(text, m);
        const qsizetype kept = std::min(m, clusters);
        FUZZ_CHECK(prefix.size() == boundaries[kept] && text.startsWith(prefix));
        FUZZ_CHECK(Graphemes::count(prefix) == kept);
        FUZZ_CHECK(Graphemes::cutWithEllipsis(text, m) == (clusters <= m ? text : prefix + QChar(0x2026)));
    }
    return 0;
}
