#pragma once

#include "TavikApp/Utils/DesktopOpener.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Records every address the program asks the desktop's opener for in the
// given schemes, while it lives; nothing reaches a real program (others are
// refused).
class OpenedUrls
{
public:
    explicit OpenedUrls(QStringList schemes = {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file")})
    {
        DesktopOpener::Testing::setHandler([this, schemes = std::move(schemes)](const QUrl& url) {
            if (!schemes.contains(url.scheme()))
                return false;
            urls.append(url);
            return true;
        });
    }
    ~OpenedUrls() { DesktopOpener::Testing::setHandler({}); }
    OpenedUrls(const OpenedUrls&) = delete;
    OpenedUrls& operator=(const OpenedUrls&) = delete;

    QList<QUrl> urls;
};
