#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>
#include <optional>

// Stands in for the user's browser in an OAuth flow: takes the
// authorization URL and comes back to its redirect address with the state
// and a code, as Google would, keeping the page it was shown (or, with
// `comesBack` false, never: the user walked away).
class FakeBrowser : public QObject
{
public:
    QList<QUrl> opened;
    QString code = QStringLiteral("4/0AX4XfWh-code");
    bool wrongState = false;
    // When set: the query to come back with, "{state}" replaced by the state.
    std::optional<QString> query;
    bool comesBack = true;
    QByteArray page;

    bool open(const QUrl& url)
    {
        opened.append(url);
        if (!comesBack)
            return true;
        const QUrlQuery given(url);
        QUrl redirect(given.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        const QString state = wrongState ? QStringLiteral("forged") : given.queryItemValue(QStringLiteral("state"));
        if (query) {
            QString back = *query;
            redirect.setQuery(back.replace(QStringLiteral("{state}"), state));
        } else {
            QUrlQuery back;
            back.addQueryItem(QStringLiteral("state"), state);
            back.addQueryItem(QStringLiteral("code"), code);
            back.addQueryItem(QStringLiteral("scope"), QStringLiteral("email profile openid"));
            redirect.setQuery(back);
        }
        QNetworkReply* reply = m_network.get(QNetworkRequest(redirect));
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            page = reply->readAll();
            reply->deleteLater();
        });
        return true;
    }

private:
    QNetworkAccessManager m_network;
};
