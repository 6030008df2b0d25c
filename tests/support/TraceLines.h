#pragma once

#include <QString>
#include <QStringList>

// The developer trace lines (qCDebug and up) of one logging category,
// turned on and kept while this lives; any thread may write them. Other
// messages go where they went before. One at a time.
class TraceLines
{
public:
    explicit TraceLines(const QString& category);
    ~TraceLines();
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;

    // The messages so far, oldest first, without the category.
    QStringList lines(const QString& startingWith = {}) const;
    void clear();
};
