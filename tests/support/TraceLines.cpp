#include "TraceLines.h"

#include <QLoggingCategory>
#include <mutex>

namespace {

std::mutex gate;
QString kept;
QStringList messages;
QtMessageHandler previous = nullptr;

void keep(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QtMessageHandler other = nullptr;
    {
        const std::lock_guard lock(gate);
        if (context.category && QLatin1StringView(context.category) == kept) {
            messages.append(message);
            return;
        }
        other = previous;
    }
    if (other)
        other(type, context, message);
}

} // namespace

TraceLines::TraceLines(const QString& category)
{
    {
        const std::lock_guard lock(gate);
        kept = category;
        messages.clear();
    }
    QLoggingCategory::setFilterRules(category + QStringLiteral(".debug=true"));
    const QtMessageHandler before = qInstallMessageHandler(keep);
    const std::lock_guard lock(gate);
    previous = before;
}

TraceLines::~TraceLines()
{
    QtMessageHandler before = nullptr;
    {
        const std::lock_guard lock(gate);
        before = previous;
    }
    qInstallMessageHandler(before);
    QLoggingCategory::setFilterRules(QString());
    const std::lock_guard lock(gate);
    kept.clear();
    messages.clear();
}

QStringList TraceLines::lines(const QString& startingWith) const
{
    const std::lock_guard lock(gate);
    QStringList out;
    for (const QString& message : std::as_const(messages)) {
        if (message.startsWith(startingWith))
            out.append(message);
    }
    return out;
}

void TraceLines::clear()
{
    const std::lock_guard lock(gate);
    messages.clear();
}
