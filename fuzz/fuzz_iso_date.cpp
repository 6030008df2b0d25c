// IsoDate::parse: an accepted date lies in the years 1 to 9999 (UTC) and its
// written form reads back as the same instant and writes the same again.
#include "FuzzSupport.h"
#include "TavikAppCore/Support/IsoDate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto date = IsoDate::parse(text);
    if (!date)
        return 0;
    FUZZ_CHECK(date->timeSpec() == Qt::UTC);
    FUZZ_CHECK(date->date().year() >= 1 && date->date().year() <= 9999);
    const QString written = IsoDate::format(*date);
    const auto again = IsoDate::parse(written);
    FUZZ_CHECK(again && *again == *date);
    FUZZ_CHECK(IsoDate::format(*again) == written);
    FUZZ_CHECK(IsoDate::parse(IsoDate::formatWholeSeconds(*date)));
    return 0;
}
