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
// `comesBack` false, never: the user walked away). With `forgedFirst`,
// another local program reaches the redirect address first with a state of
// its own; the browser comes back once that one has its page (`forgedPage`).
class FakeBrowser : public QObject
{
public:
    QList<QUrl> opened;
    QString code = QStringLiteral("4/0AX4XfWh-code");
    bool forgedFirst = false;
    // When set: the query to come back with, "{state}" replaced by the state.
    std::optional<QString> query;
    bool comesBack = true;
    QByteArray page;
    QByteArray forgedPage;

    bool open(const QUrl& url)
    {
        opened.append(url);
        if (!comesBack)
            return true;
        const QUrlQuery given(url);
        QUrl redirect(given.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        if (forgedFirst) {
            QUrl forged = redirect;
            forged.setQuery(QStringLiteral("state=forged&code=forged-code"));
            QNetworkReply* reply = m_network.get(QNetworkRequest(forged));
            connect(reply, &QNetworkReply::finished, this, [this, reply, redirect, given] {
                forgedPage = reply->readAll();
                reply->deleteLater();
                comeBack(redirect, given.queryItemValue(QStringLiteral("state")));
            });
            return true;
        }
        comeBack(redirect, given.queryItemValue(QStringLiteral("state")));
        return true;
    }

private:
    void comeBack(QUrl redirect, const QString& state)
    {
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
    }

    QNetworkAccessManager m_network;
};
