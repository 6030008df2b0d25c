#include "GoogleErrorBody.h"

#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QStringDecoder>
#include <optional>

using namespace Qt::StringLiterals;

namespace GoogleErrorBody {

namespace {

std::optional<QString> nonEmptyText(const Json::Object& object, QLatin1StringView key)
{
    const auto value = object.find(key);
    if (!value || !value->isString())
        return std::nullopt;
    const QString text = value->toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString message(const QByteArray& body)
{
    if (body.isEmpty())
        return u"(empty error body)"_s;
    if (const auto tree = Json::Tree::parse(body);
        tree && tree->node(Json::Tree::root()).kind == Json::Tree::Kind::Object) {
        const Json::Object object(&*tree, Json::Tree::root());
        if (const auto description = nonEmptyText(object, "error_description"_L1))
            return *description;
        if (const auto error = nonEmptyText(object, "error"_L1))
            return *error;
        if (const auto error = object.find("error"_L1); error && error->type() == QJsonValue::Object) {
            if (const auto text = nonEmptyText(error->toObject(), "message"_L1))
                return *text;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    if (decoder.hasError())
        return u"(binary error body)"_s;
    // A byte-order mark alone decodes to nothing.
    if (text.isEmpty())
        return u"(empty error body)"_s;
    return Graphemes::prefix(text, 500);
}

} // namespace GoogleErrorBody
