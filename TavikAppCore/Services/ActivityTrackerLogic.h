#pragma once

#include "TavikAppCore/Models/ActivitySession.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Models/Settings.h"
#include "TavikAppCore/Support/Clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Turns the browser's event stream into closed activity sessions. Keeps at
// most one open page and two flags (idle, focused). Not thread-safe: one
// owner, one thread.
class ActivityTrackerLogic
{
public:
    // The open page. `url` is the one it opened with; `title` follows the latest report.
    struct PendingTab
    {
        QString appName;
        std::optional<QString> url;
        std::optional<QString> title;
        QDateTime startedAt;

        bool operator==(const PendingTab&) const = default;
    };

    explicit ActivityTrackerLogic(AppSettings settings);

    const AppSettings& settings() const { return m_settings; }
    const std::optional<PendingTab>& current() const { return m_current; }
    bool isIdle() const { return m_isIdle; }
    bool isBrowserFocused() const { return m_isBrowserFocused; }

    // New lists and minimum apply from the next decision on; the open page stays.
    void update(AppSettings settings);

    // The sessions this event ended, in order: none or one.
    QList<ActivitySession> handle(const BrowserEvent& event);

    // Ends the open page at `at`; no page is open afterwards, session or not.
    std::optional<ActivitySession> flush(const QDateTime& at = Clock::now());

    // Two reports are about the same page when their keys are equal and not
    // empty: scheme://host + decoded path without a trailing slash; port,
    // user, query and fragment do not count.
    static QString normalizedKey(const std::optional<QString>& url);

private:
    std::optional<ActivitySession> finishCurrent(const QDateTime& at) const;
    void open(const BrowserEvent& event);
    QList<ActivitySession> endCurrent(const QDateTime& at);
    QList<ActivitySession> pageReport(const BrowserEvent& event);

    AppSettings m_settings;
    std::optional<PendingTab> m_current;
    bool m_isIdle = false;
    bool m_isBrowserFocused = true;
};
