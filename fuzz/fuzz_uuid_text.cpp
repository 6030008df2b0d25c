// UuidText::parse: what it accepts is the canonical form in some letter case,
// Qt reads it as the same identifier, and the written form reads back.
#include "FuzzSupport.h"
#include "TavikAppCore/Support/UuidText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto id = UuidText::parse(text);
    if (!id)
        return 0;
    FUZZ_CHECK(QUuid::fromString(text) == *id);
    const QString written = UuidText::format(*id);
    FUZZ_CHECK(written == text.toUpper());
    FUZZ_CHECK(UuidText::parse(written) == id);
    return 0;
}
