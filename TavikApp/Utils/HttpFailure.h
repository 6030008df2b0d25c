#pragma once

#include "DescribedError.h"

#include <QNetworkReply>

// Every failure of a request to a server outside the program. Services
// extend it only with the cases they add; callers catch it.
class HttpFailure : public DescribedError
{
};

// The request did not complete: no connection, TLS, the whole-request
// deadline, a redirect to another origin, an answer cut short. The text is
// ours for the code, never Qt's error string, which quotes the URL and with
// it any key or code in the query.
class HttpTransportError : public HttpFailure
{
public:
    explicit HttpTransportError(QNetworkReply::NetworkError code) : m_code(code) {}
    QNetworkReply::NetworkError code() const { return m_code; }
    QString description() const override;

private:
    QNetworkReply::NetworkError m_code;
};
