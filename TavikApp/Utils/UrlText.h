#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// A text that reads as a URL as a strict parser reads it: absent for an
// absent or empty text and for one with characters a URL cannot hold.
inline std::optional<QUrl> urlFromText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

// A web address that may be handed to the desktop's opener: http or https
// with a host. Relative text, "file:", "javascript:" and every other scheme
// read as none, since the opener may give them to any program.
inline std::optional<QUrl> webUrlFromText(const std::optional<QString>& text)
{
    const auto url = urlFromText(text);
    if (!url)
        return std::nullopt;
    const QString scheme = url->scheme();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url->host().isEmpty())
        return std::nullopt;
    return url;
}
