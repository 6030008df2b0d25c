#include "CrashLogger.h"

#include "AppLogService.h"

#include <QMutex>
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

QMutex gate;
bool installed = false;

QString demangled(const std::type_info* type)
{
    if (!type)
        return u"unknown"_s;
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const QString text = QString::fromUtf8(status == 0 && name ? name : type->name());
    std::free(name);
    return text;
}

QStringList currentStack()
{
    void* frames[128];
    const int count = backtrace(frames, 128);
    QStringList lines;
    if (char** symbols = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            lines.append(QString::fromLocal8Bit(symbols[i]));
        std::free(symbols);
    }
    return lines;
}

[[noreturn]] void tavikUncaughtExceptionHandler()
{
    // A second exception raised while this one is reported ends the process at once.
    static std::atomic_flag entered = ATOMIC_FLAG_INIT;
    if (!entered.test_and_set()) {
        if (const std::exception_ptr exception = std::current_exception()) {
            try {
                // Not through the queue: its lock may be held by the frame that
                // threw (the stack was not unwound), and the queue dies with us.
                AppLogService::sendClientErrorNow(u"NSException"_s,
                                                  CrashLogger::describe(exception, currentStack()),
                                                  CrashLogger::sendTimeoutMs);
            } catch (...) {
            }
        }
    }
    std::abort();
}

} // namespace

void CrashLogger::install()
{
    QMutexLocker lock(&gate);
    if (installed)
        return;
    installed = true;
    std::set_terminate(&tavikUncaughtExceptionHandler);
}

void CrashLogger::log(const QString& source, const std::exception_ptr& exception)
{
    log(source, describe(exception));
}

void CrashLogger::log(const QString& source, const QString& message)
{
    AppLogService::logClientError(source, message, std::nullopt);
}

QString CrashLogger::describe(const std::exception_ptr& exception, const QStringList& stack)
{
    QString name = u"unknown"_s;
    QString reason;
    try {
        if (exception)
            std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        name = demangled(abi::__cxa_current_exception_type());
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        name = demangled(abi::__cxa_current_exception_type());
    }
    QStringList lines = {u"name="_s + name, u"reason="_s + (reason.isEmpty() ? u"(none)"_s : reason)};
    if (!stack.isEmpty()) {
        lines.append(u"stack:"_s);
        lines.append(stack);
    }
    return lines.join(u'\n');
}
