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

// `text` without the characters at either end for which `trim` holds.
template <typename Trim>
QString trimmedWhere(const QString& text, Trim trim)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trim(text.at(start)))
        ++start;
    while (end > start && trim(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}
