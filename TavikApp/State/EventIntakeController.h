#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class AppState;
class ApiService;
class WorkPunchModel;

// The event intake of the central state and what the user's day is clocked
// by: the work punches (EventIntakeController+Punches.cpp) and the
// extension's reload command (+ExtensionReload.cpp). Main thread; without a
// record context of the state each does nothing. Made and owned by the
// AppState.
class EventIntakeController : public QObject
{
    Q_OBJECT

public:
    // Not owned; without an API client the pushes go to ApiService::shared().
    EventIntakeController(AppState& state, ApiService* api);

    // --- Work punches ---
    // The open punch that began in the current work day, or none.
    std::shared_ptr<WorkPunchModel> openPunchToday();
    // Nothing while a punch of the current work day is open.
    void punchIn();
    // Closes the latest open punch, also one left open by an earlier work
    // day, pushes it and starts the daily summary on the next turn
    // ("AppState.dailySummaryAfterPunchOut").
    void punchOut();

    // "2026-12-15 10:00:00 +0000"
    static QString defaultDateText(const QDateTime& moment);

    // --- The extension's reload command ---
    // Writes the host command file "command.json" in the support folder:
    // {"type": "reload", "requestedAt": <now>}, atomically. The outcome goes
    // to lastExtensionReloadAt or extensionReloadError and the log.
    void requestChromeExtensionReload();
    std::optional<QDateTime> lastExtensionReloadAt() const { return m_lastExtensionReloadAt; }
    std::optional<QString> extensionReloadError() const { return m_extensionReloadError; }
    // 5 s after start ("AppState.extensionReloadSentinel"): a reload when the
    // installer left its sentinel file, which then goes.
    void scheduleExtensionReloadSentinel();

    // Files of the support folder; reading one creates the folder (0700).
    // Empty when the folder cannot be used.
    static QString commandPath();
    static QString pendingExtensionReloadPath();
    static inline const QString commandFileName = QStringLiteral("command.json");
    static inline const QString pendingExtensionReloadFileName = QStringLiteral("extension-reload-pending");
    static const QString extensionReloadFailedMessage;

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void extensionReloadChanged();

private:
    ApiService& backendClient() const;
    std::shared_ptr<WorkPunchModel> latestOpenPunch();
    void consumePendingExtensionReload();

    AppState& m_state;
    ApiService* m_api = nullptr;
    std::optional<QDateTime> m_lastExtensionReloadAt;
    std::optional<QString> m_extensionReloadError;
};
