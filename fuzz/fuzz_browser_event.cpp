// BrowserEvent::fromJsonLine: the same answer as Qt's parser road, and an
// accepted event written out reads back as itself.
#include "FuzzSupport.h"
#include "TavikAppCore/Models/BrowserEvent.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto event = BrowserEvent::fromJsonLine(line);

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (event)
        FUZZ_CHECK(error.error == QJsonParseError::NoError && doc.isObject());
    if (event && !hasStringOpeningWithByteOrderMark(line)) {
        const auto viaQt = BrowserEvent::fromJson(doc.object());
        FUZZ_CHECK(viaQt && viaQt->toJson() == event->toJson());
    }
    if (!event)
        return 0;
    const QJsonObject written = event->toJson();
    const auto again = BrowserEvent::fromJsonLine(QJsonDocument(written).toJson(QJsonDocument::Compact));
    FUZZ_CHECK(again && again->toJson() == written);
    return 0;
}
