#include "NetworkErrorText.h"

using namespace Qt::StringLiterals;

namespace NetworkErrorText {

QString describe(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError: return u"Could not connect to the server."_s;
    case QNetworkReply::RemoteHostClosedError: return u"The network connection was lost."_s;
    case QNetworkReply::HostNotFoundError: return u"A server with the specified hostname could not be found."_s;
    case QNetworkReply::OperationCanceledError: return u"cancelled"_s;
    case QNetworkReply::TimeoutError: return u"The request timed out."_s;
    case QNetworkReply::SslHandshakeFailedError:
        return u"An SSL error has occurred and a secure connection to the server cannot be made."_s;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return u"The Internet connection appears to be offline."_s;
    case QNetworkReply::TooManyRedirectsError: return u"There were too many redirects."_s;
    case QNetworkReply::InsecureRedirectError: return u"The server redirected the request to another origin."_s;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return u"The proxy could not be used."_s;
    default: return u"The network request failed (error %1)."_s.arg(int(code));
    }
}

} // namespace NetworkErrorText
