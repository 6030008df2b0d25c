// The extension install prompt: when it is offered, its three actions, the
// monitor after the install guide and the completion.
#include "ChromeExtensionInstallPromptView.h"
#include "ContentView.h"

#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <chrono>

using namespace std::chrono_literals;

void ContentView::setExtensionInstallPromptShown(bool shown)
{
    UserDefaults::setBoolean(extensionInstallPromptShownKey, shown);
}

void ContentView::setExtensionInstallState(const ChromeExtensionInstallState& state)
{
    m_extensionInstallState = state;
    if (m_promptView)
        m_promptView->setState(state);
}

void ContentView::setShowExtensionInstallPrompt(bool show)
{
    m_showExtensionInstallPrompt = show;
    updatePresentations();
}

void ContentView::presentExtensionInstallPromptIfNeeded()
{
    if (extensionInstallPromptShown())
        return;
    if (m_calls.setupState().isFullyConnected) {
        setExtensionInstallPromptShown(true);
        return;
    }
    setExtensionInstallState(m_calls.installState());
    setShowExtensionInstallPrompt(true);
}

void ContentView::openInstallGuide()
{
    if (m_promptView)
        m_promptView->setOpeningHelp({});
    // What the desktop did not open, the prompt names, as the extension tab does.
    const QPointer<ContentView> self(this);
    m_calls.openInstallTargets(
        m_extensionInstallState, [self](const ChromeExtensionInstallService::InstallOpening& opening) {
            if (self && self->m_promptView)
                self->m_promptView->setOpeningHelp(ChromeExtensionInstallService::manualOpeningText(opening));
        });
    monitorExtensionInstallAfterOpeningGuide();
}

void ContentView::checkInstall()
{
    autoCompleteExtensionInstallIfPossible(true);
}

void ContentView::installLater()
{
    setExtensionInstallPromptShown(true);
    setShowExtensionInstallPrompt(false);
}

void ContentView::monitorExtensionInstallAfterOpeningGuide()
{
    // One monitor at a time: a new press gives it its full count again.
    m_monitorPollsLeft = monitorPolls;
    if (!m_monitorRunning)
        runMonitor(QPointer<ContentView>(this));
}

QCoro::Task<void> ContentView::runMonitor(QPointer<ContentView> self)
{
    self->m_monitorRunning = true;
    while (self->m_monitorPollsLeft > 0) {
        --self->m_monitorPollsLeft;
        const ChromeExtensionInstallState state = self->m_calls.installState();
        self->setExtensionInstallState(state);
        if (!state.isInstalled) {
            if (self->m_monitorPollsLeft == 0)
                break;
            // The wait hangs on the content: it ends with it.
            if (!co_await Scheduler::delay(monitorJobName, 2s, self))
                co_return;
            continue;
        }
        // One completion attempt; the extensions page stays closed.
        co_await runCompletion(self, true, false);
        break;
    }
    if (!self)
        co_return;
    self->m_monitorRunning = false;
    self->m_monitorPollsLeft = 0;
}

void ContentView::autoCompleteExtensionInstallIfPossible(bool dismissWhenReady)
{
    runCompletion(QPointer<ContentView>(this), dismissWhenReady, true);
}

QCoro::Task<void> ContentView::runCompletion(QPointer<ContentView> self, bool dismissWhenReady,
                                             bool openPageWhenInstalled)
{
    const Calls calls = self->m_calls;
    ChromeExtensionSetupState setup;
    try {
        ChromeExtensionSetupState done = co_await calls.tryCompleteSetup();
        setup = std::move(done);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    self->setExtensionInstallState(calls.installState());
    if (setup.isFullyConnected) {
        if (dismissWhenReady) {
            setExtensionInstallPromptShown(true);
            self->setShowExtensionInstallPrompt(false);
        }
    } else if (setup.isExtensionInstalled && openPageWhenInstalled) {
        // Reloading the extension there finishes the connection.
        calls.openExtensionsPage();
    }
}

ChromeExtensionInstallPromptView* ContentView::installPrompt() const
{
    return m_promptView.data();
}
