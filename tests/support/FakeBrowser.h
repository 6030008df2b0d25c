#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>

// Stands in for the user's browser in a sign-in: takes the authorization
// URL, and comes back to the redirect address with the state and a code,
// as Google would (or, with `comesBack` false, never: the user walked away).
class FakeBrowser : public QObject
{
public:
    QList<QUrl> opened;
    QString code = QStringLiteral("4/0AX4XfWh-code");
    bool wrongState = false;
    bool comesBack = true;
    QByteArray page;

    bool open(const QUrl& url)
    {
        opened.append(url);
        if (!comesBack)
            return true;
        const QUrlQuery query(url);
        QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QUrlQuery back;
        back.addQueryItem(QStringLiteral("state"),
                          wrongState ? QStringLiteral("forged") : query.queryItemValue(QStringLiteral("state")));
        back.addQueryItem(QStringLiteral("code"), code);
        back.addQueryItem(QStringLiteral("scope"), QStringLiteral("email profile openid"));
        redirect.setQuery(back);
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
