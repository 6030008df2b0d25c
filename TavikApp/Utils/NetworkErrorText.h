#pragma once

#include <QNetworkReply>
#include <QString>

namespace NetworkErrorText {

// A short English text for a failure of the HTTP layer (refused, dropped,
// cancelled, TLS, ...). Never Qt's error string, which quotes the URL and
// with it any key or code in the query.
QString describe(QNetworkReply::NetworkError code);

// The same failure told to the user: one short Korean sentence.
QString shown(QNetworkReply::NetworkError code);

// A failure of the network layer (1-99) or of a proxy (101-199): the request
// did not complete. With any other code an HTTP status is at hand, and counts.
inline bool isTransportFailure(QNetworkReply::NetworkError code)
{
    const int value = code;
    return value >= 1 && value <= 199;
}

} // namespace NetworkErrorText
