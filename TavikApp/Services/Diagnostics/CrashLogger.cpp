#include "CrashLogger.h"

#include "AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"

#include <QMutex>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <cxxabi.h>
#include <execinfo.h>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

QMutex gate;
bool installed = false;

// Everything the handler sends beside the description, made outside it: the
// handler must not read the user defaults or the system while the process
// is failing. Replaced whole, so a reader on a failing thread sees one
// complete value.
std::atomic<std::shared_ptr<const AppLogService::PreparedUpload>> prepared;

void prepare()
{
    prepared.store(std::make_shared<const AppLogService::PreparedUpload>(AppLogService::prepareImmediateUpload()));
}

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
        const std::exception_ptr exception = std::current_exception();
        const auto upload = prepared.load();
        if (exception && upload) {
            try {
                // Not through the queue: its lock may be held by the frame that
                // threw (the stack was not unwound), and the queue dies with us.
                AppLogService::sendClientErrorNow(*upload, u"NSException"_s,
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
    prepare();
    CommunityIdentity::onChange(&CrashLogger::refresh);
    std::set_terminate(&tavikUncaughtExceptionHandler);
}

void CrashLogger::refresh()
{
    QMutexLocker lock(&gate);
    if (installed)
        prepare();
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
