#pragma once

#include <QNetworkReply>
#include <QString>

namespace NetworkErrorText {

// A short English text for a failure of the HTTP layer (refused, dropped,
// cancelled, TLS, ...). Never Qt's error string, which quotes the URL and
// with it any key or code in the query.
QString describe(QNetworkReply::NetworkError code);

} // namespace NetworkErrorText
