#include "FormEncoding.h"

#include <QUrl>

namespace FormEncoding {

namespace {

QString join(const Fields& fields, QString (*escapeOne)(const QString&))
{
    QString text;
    for (const auto& [name, value] : fields) {
        if (!text.isEmpty())
            text += u'&';
        text += escapeOne(name);
        text += u'=';
        text += escapeOne(value);
    }
    return text;
}

} // namespace

QString queryEscape(const QString& text)
{
    // Unreserved characters are never encoded by toPercentEncoding; these are the
    // other query characters that may stay. "&", "=" and "+" are encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$'()*,;:/?@"));
}

QString escape(const QString& text)
{
    QString encoded = queryEscape(text);
    encoded.replace(QStringLiteral("%20"), QStringLiteral("+"));
    return encoded;
}

QString encode(const Fields& fields)
{
    return join(fields, &escape);
}

QString query(const Fields& fields)
{
    return join(fields, &queryEscape);
}

} // namespace FormEncoding
