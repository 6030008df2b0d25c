#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Records every address the desktop's opener is asked for in the given
// schemes, while it lives; nothing reaches a real program.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    explicit OpenedUrls(QStringList schemes = {QStringLiteral("https"), QStringLiteral("http"),
                                               QStringLiteral("file")})
        : m_schemes(std::move(schemes))
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }

private:
    QStringList m_schemes;
};
