// The central state's trigger of the Google Workspace sync: 30 s after
// start and every 900 s, at most one sync at a time and one start per 900 s
// unless forced; mail that came in is scanned for tasks at once.
#include "AIAutomationController.h"
#include "AppState.h"

#include "AppStateAIGuards.h"
#include "WorkspaceSyncSource.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceError.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
constexpr qint64 kLeastSecondsBetweenSyncs = 900;
}

void AIAutomationController::installGoogleWorkspaceSyncTriggers()
{
    const QPointer<AIAutomationController> self(this);
    Scheduler::instance().singleShot(u"AppState.googleWorkspaceSyncFirst"_s, 30s, this,
                                     [self] { runGoogleWorkspaceSync(self); });
    if (m_googleWorkspaceSyncTimer)
        m_googleWorkspaceSyncTimer->cancel();
    m_googleWorkspaceSyncTimer = Scheduler::instance().repeating(u"AppState.googleWorkspaceSyncTimer"_s, 900s, this,
                                                                 [self] { runGoogleWorkspaceSync(self); });
}

QCoro::Task<void> AIAutomationController::runGoogleWorkspaceSync(QPointer<AIAutomationController> self)
{
    try {
        if (self)
            co_await self->syncGoogleWorkspaceIfNeeded(false);
    } catch (...) {
        VQLog::write(u"google workspace sync ended with an unexpected failure"_s);
    }
}

QCoro::Task<void> AIAutomationController::syncGoogleWorkspaceIfNeeded(bool force)
{
    if (!context() || !m_workspaceSync)
        co_return;
    const QPointer<AIAutomationController> self(this);
    WorkspaceSyncSource* const source = m_workspaceSync;
    GoogleWorkspaceConnectionState connection;
    try {
        connection = co_await source->getConnectionState();
    } catch (...) {
        co_return;
    }
    if (!self || !self->context() || !connection.isConfigured || !connection.isConnected
        || connection.accounts.isEmpty())
        co_return;
    if (self->m_googleWorkspaceSyncInFlight)
        co_return;
    const QDateTime now = Clock::now();
    if (!force && self->m_lastGoogleWorkspaceSyncAt
        && self->m_lastGoogleWorkspaceSyncAt->msecsTo(now) < kLeastSecondsBetweenSyncs * 1000)
        co_return;

    // The start counts, whatever the sync's outcome.
    const FlagHold<AIAutomationController> inFlight(self, &self->m_googleWorkspaceSyncInFlight);
    self->m_lastGoogleWorkspaceSyncAt = now;
    QList<GoogleWorkspaceSyncResult> results;
    std::optional<QString> failure;
    try {
        results = co_await source->syncAll(self->context());
    } catch (const GoogleWorkspaceFailure& e) {
        failure = e.description();
    } catch (...) {
        failure = u"unexpected failure"_s;
    }
    if (!self)
        co_return;
    if (failure) {
        VQLog::write(u"google workspace sync failed: "_s + *failure);
        co_return;
    }
    qint64 emails = 0;
    qint64 events = 0;
    for (const GoogleWorkspaceSyncResult& result : results) {
        emails += result.emailCount;
        events += result.calendarEventCount;
    }
    VQLog::write(u"google workspace sync completed accounts=%1 emails=%2 events=%3"_s.arg(results.size())
                     .arg(emails)
                     .arg(events));
    if (emails > 0)
        co_await self->autoAnalyzeEmailsForTasks(false);
}
