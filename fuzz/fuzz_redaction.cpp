// SecretRedaction: an address or a title redacted once is redacted for good
// (a stored address is redacted again when pushed, and the stored-already
// check compares the two), text without a parameter's mark is kept whole,
// and a credential planted after the text's own parameters never stays, in
// an address or in a title that begins as one.
#include "FuzzSupport.h"
#include "TavikAppCore/Support/SecretRedaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)SecretRedaction::redact(text);
    const QString address = SecretRedaction::redactAddress(text);
    FUZZ_CHECK(SecretRedaction::redactAddress(address) == address);
    const QString title = SecretRedaction::redactTitle(text);
    FUZZ_CHECK(SecretRedaction::redactTitle(title) == title);
    const bool marked = text.contains(u'?') || text.contains(u'#') || text.contains(u';') || text.contains(u'@');
    if (!marked) {
        FUZZ_CHECK(address == text);
        FUZZ_CHECK(title == text);
    }
    // After the text's own parameters, in its query or its fragment; in a
    // title that begins as an address, past any blank.
    const QString planted = text + QChar(text.contains(u'?') || text.contains(u'#') ? u'&' : u'?')
        + QStringLiteral("access_token=Zq7Planted");
    FUZZ_CHECK(!SecretRedaction::redactAddress(planted).contains(u"Zq7Planted"));
    FUZZ_CHECK(!SecretRedaction::redactTitle(QStringLiteral("h.example/") + planted).contains(u"Zq7Planted"));
    return 0;
}
