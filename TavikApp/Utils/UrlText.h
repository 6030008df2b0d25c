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
