#pragma once

#include "TavikAppCore/Models/ActiveTaskContext.h"
#include "TavikAppCore/Models/Settings.h"
#include "TavikAppCore/Support/Clock.h"

#include <QDateTime>
#include <QUuid>
#include <functional>

// Holds the active task and stops it once the user has been idle for longer
// than the settings allow. Not thread-safe: one owner, one thread.
class ActiveTaskController
{
public:
    // Asked at every idle check, so a changed limit applies at the next tick.
    using SettingsProvider = std::function<AppSettings()>;

    explicit ActiveTaskController(ActiveTaskContext initial = {}, SettingsProvider settings = {});

    const ActiveTaskContext& context() const { return m_context; }

    // Replaces whatever was active, the same task included.
    void start(const QUuid& taskId, const QDateTime& now = Clock::now());
    void stop();
    // Moves `lastInputAt` to `at`, earlier or later; nothing while inactive.
    void registerUserInput(const QDateTime& at = Clock::now());
    // True exactly when this call stopped the task: idle strictly longer than
    // the limit. An idle limit too large for 64-bit seconds saturates.
    bool tickAndMaybeUnlink(const QDateTime& now = Clock::now());

    // autoUnlinkAfterIdleMinutes × 60, saturated at the 64-bit range.
    static qint64 idleLimitSeconds(qint64 minutes);

private:
    ActiveTaskContext m_context;
    SettingsProvider m_settings;
};
