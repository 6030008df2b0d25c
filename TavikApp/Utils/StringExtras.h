#pragma once

#include <QString>
#include <optional>

// An empty text becomes an absent value.
inline std::optional<QString> nilIfEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

inline std::optional<QString> nilIfEmpty(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}
