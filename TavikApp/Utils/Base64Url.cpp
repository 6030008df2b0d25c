#include "Base64Url.h"

namespace Base64Url {

QString encode(QByteArrayView bytes)
{
    const QByteArray text =
        QByteArray(bytes.data(), bytes.size()).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(text);
}

std::optional<QByteArray> decode(QStringView text)
{
    QByteArray standard;
    standard.reserve(text.size() + 3);
    qsizetype padding = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool alphabet = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                              u == u'+' || u == u'/';
        if (u == u'=') {
            ++padding;
        } else if (padding > 0) {
            return std::nullopt; // data after padding
        } else if (u == u'-') {
            standard.append('+');
            continue;
        } else if (u == u'_') {
            standard.append('/');
            continue;
        } else if (!alphabet) {
            return std::nullopt;
        }
        standard.append(char(u));
    }
    while (standard.size() % 4 != 0)
        standard.append('=');
    // Three padding characters (or a lone one after a full group) are no base64.
    qsizetype trailing = 0;
    while (trailing < standard.size() && standard.at(standard.size() - 1 - trailing) == '=')
        ++trailing;
    if (trailing > 2)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace Base64Url
