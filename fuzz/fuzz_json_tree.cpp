// Json::Tree against QJsonDocument: never laxer, the same values, and every
// key found by its decoded text (the last of a repeat).
#include "FuzzSupport.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto tree = Json::Tree::parse(bytes);
    if (!tree)
        return 0;
    const Json::Tree::Kind kind = tree->node(Json::Tree::root()).kind;
    const bool container = kind == Json::Tree::Kind::Object || kind == Json::Tree::Kind::Array;
    // Qt reads only an object or an array at the top.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(container ? bytes : '[' + bytes + ']', &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError);

    const QJsonValue mine = Json::Value(&*tree, Json::Tree::root()).toQJsonValue();
    if (!hasStringOpeningWithByteOrderMark(bytes)) {
        const QJsonValue qt = !container    ? doc.array().at(0)
            : doc.isObject()                ? QJsonValue(doc.object())
                                            : QJsonValue(doc.array());
        FUZZ_CHECK(mine == qt);
    }

    if (kind != Json::Tree::Kind::Object)
        return 0;
    for (qint32 i = tree->node(Json::Tree::root()).firstChild; i >= 0; i = tree->node(i).next) {
        const QString key = tree->key(i);
        bool latin1 = true;
        for (QChar c : key)
            latin1 = latin1 && c.unicode() <= 0xFF;
        if (!latin1)
            continue;
        const QByteArray k = key.toLatin1();
        const qint32 found = tree->find(Json::Tree::root(), QLatin1StringView(k));
        FUZZ_CHECK(found >= i && tree->key(found) == key);
        for (qint32 j = tree->node(found).next; j >= 0; j = tree->node(j).next)
            FUZZ_CHECK(tree->key(j) != key);
    }
    return 0;
}
