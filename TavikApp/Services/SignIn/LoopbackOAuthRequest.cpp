#include "LoopbackOAuthRequest.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace LoopbackOAuthRequest {

Verdict judge(QByteArrayView request, const QString& expectedState)
{
    Verdict verdict;
    const qsizetype end = request.indexOf(QByteArrayView("\r\n"));
    const QByteArrayView line = end < 0 ? request : request.first(end);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(line);
    if (decoder.hasError())
        return verdict;
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return verdict;
    const QUrl url(u"http://127.0.0.1"_s + parts.at(1), QUrl::StrictMode);
    if (!url.isValid())
        return verdict;
    QHash<QString, QString> items;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        items.insert(name, value);
    const auto state = items.constFind(u"state"_s);
    if (state == items.cend())
        return verdict;
    verdict.kind = Verdict::Kind::failure;
    if (*state != expectedState) {
        verdict.failure = Failure::stateMismatch;
        return verdict;
    }
    if (const QString error = items.value(u"error"_s); !error.isEmpty()) {
        verdict.failure = Failure::authorizationFailed;
        verdict.message = error;
        return verdict;
    }
    if (const QString code = items.value(u"code"_s); !code.isEmpty()) {
        verdict.kind = Verdict::Kind::code;
        verdict.code = code;
        return verdict;
    }
    verdict.failure = Failure::authorizationCodeMissing;
    return verdict;
}

QByteArray response(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
           "Connection: close\r\n\r\n" + body;
}

} // namespace LoopbackOAuthRequest
