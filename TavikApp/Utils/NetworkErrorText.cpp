#include "NetworkErrorText.h"

using namespace Qt::StringLiterals;

namespace {

// One failure in the log's words (English) and in the user's (Korean).
struct Texts
{
    QString logged;
    QString shown;
};

Texts textsFor(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return {u"Could not connect to the server."_s, u"서버에 연결할 수 없습니다."_s};
    case QNetworkReply::RemoteHostClosedError:
        return {u"The network connection was lost."_s, u"네트워크 연결이 끊어졌습니다."_s};
    case QNetworkReply::HostNotFoundError:
        return {u"A server with the specified hostname could not be found."_s,
                u"서버를 찾을 수 없습니다. 인터넷 연결을 확인해 주세요."_s};
    case QNetworkReply::OperationCanceledError: return {u"cancelled"_s, u"요청이 취소되었습니다."_s};
    case QNetworkReply::TimeoutError: return {u"The request timed out."_s, u"서버의 응답 시간이 초과되었습니다."_s};
    case QNetworkReply::SslHandshakeFailedError:
        return {u"An SSL error has occurred and a secure connection to the server cannot be made."_s,
                u"서버와 보안 연결을 맺을 수 없습니다."_s};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return {u"The Internet connection appears to be offline."_s, u"인터넷에 연결되어 있지 않습니다."_s};
    case QNetworkReply::TooManyRedirectsError:
        return {u"There were too many redirects."_s, u"서버가 요청을 다른 주소로 보냈습니다."_s};
    case QNetworkReply::InsecureRedirectError:
        return {u"The server redirected the request to another origin."_s, u"서버가 요청을 다른 주소로 보냈습니다."_s};
    case QNetworkReply::UnknownContentError:
        return {u"The answer's content could not be decoded."_s, u"서버의 응답을 읽을 수 없습니다."_s};
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return {u"The proxy could not be used."_s, u"프록시를 사용할 수 없습니다."_s};
    default:
        return {u"The network request failed (error %1)."_s.arg(int(code)),
                u"네트워크 요청이 실패했습니다 (오류 %1)."_s.arg(int(code))};
    }
}

} // namespace

namespace NetworkErrorText {

QString describe(QNetworkReply::NetworkError code)
{
    return textsFor(code).logged;
}

QString shown(QNetworkReply::NetworkError code)
{
    return textsFor(code).shown;
}

} // namespace NetworkErrorText
