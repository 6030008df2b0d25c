#pragma once

#include "TavikApp/Services/Ai/AIServiceTypes.h"
#include "TavikApp/Utils/HttpExchange.h"
#include "TavikAppCore/Support/Clock.h"

#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <optional>

class QNetworkAccessManager;

// The program's only way to the AI: the generateContent method of the
// Gemini REST API. Every operation writes one prompt, sends it with the
// user's key from the environment and reads the answer as text, as a
// one-line title or as a JSON object. Key and model are read anew at each
// call; the client keeps no other state, writes no log record and never
// retries.
//
// One object per caller family, living on the main thread: each operation
// is a coroutine over the object's one QNetworkAccessManager, so a request
// waiting on the network never blocks the window, and calls may overlap.
// Failures arrive as exceptions derived from AIService::Failure.
class AIService : public QObject
{
    Q_OBJECT

public:
    using Failure = AIServiceFailure;
    using AIError = AIServiceError;
    using TransportError = AIServiceTransportError;
    using DecodingError = AIServiceDecodingError;

    using TaskDraft = AIServiceTypes::TaskDraft;
    using PastedTaskDraft = AIServiceTypes::PastedTaskDraft;
    using EmailItem = AIServiceTypes::EmailItem;
    using ChatItem = AIServiceTypes::ChatItem;
    using GroupingItem = AIServiceTypes::GroupingItem;
    using EmailActionItem = AIServiceTypes::EmailActionItem;
    using ChatActionItem = AIServiceTypes::ChatActionItem;
    using ChatTaskGroup = AIServiceTypes::ChatTaskGroup;
    using MeetingActionItem = AIServiceTypes::MeetingActionItem;

    // "gemini-2.5-flash"
    static QString defaultModel();
    // The most of one answer taken; past it a call fails with HttpTooLargeError.
    static constexpr qint64 answerCapBytes = 8 << 20;
    // The scheduler job of a request's own bound.
    static inline const QString requestTimeoutJob = QStringLiteral("AIService.requestTimeout");
    // The public endpoint's origin; the path "/v1beta/models/..." is added to it.
    static QUrl publicBaseUrl();

    // Whether one of "TAVIK_APP_GEMINI_API_KEY", "GOOGLE_API_KEY",
    // "GEMINI_API_KEY" holds a key (first non-blank after trimming), now.
    static bool isAvailable();

    // "TAVIK_APP_GEMINI_MODEL" when not blank, else the caller's model when
    // not blank, else defaultModel(); each trimmed.
    static QString resolvedModel(const std::optional<QString>& model);
    // Model names are inserted into the URL path, so only [A-Za-z0-9._-] passes.
    static bool isUsableModelName(const QString& model);

    // Seconds a call may take: min(600, max(minimum, n / 80, floor)), n the
    // prompt's length in grapheme clusters, the division exact. The floor is
    // 60 outside tests.
    static double effectiveTimeout(const QString& prompt, double minimum, double floor = 60);

    // `baseUrl` is the scheme, host and port of the endpoint (tests pass a
    // loopback server). Only "https", or "http" to a loopback host, is
    // accepted; with any other every call fails with invalidResponse "bad
    // URL" before anything is sent.
    explicit AIService(const QUrl& baseUrl = publicBaseUrl(), QObject* parent = nullptr);
    // Cancels what is still in flight.
    ~AIService() override;

    // Sends one prompt and returns the answer's first non-blank text part,
    // trimmed. `timeout` is the caller's minimum (see effectiveTimeout).
    // Fails with AIError (apiKeyMissing before any request, invalidResponse,
    // http, timeout, empty), TransportError or DecodingError.
    QCoro::Task<QString> run(QString prompt, double timeout = 30,
                             std::optional<QString> model = defaultModel());

    // Aborts every request in flight; each waiting call fails with
    // TransportError "cancelled", never with a time-out.
    void cancelAll();

    // --- Task drafting ---
    // A task title for one chat conversation (may come out empty).
    QCoro::Task<QString> taskTitleFromChat(QStringList participants, std::optional<QString> roomName,
                                           QStringList snippets, QStringList existingKeywords);
    // A task title for pasted text (may come out empty).
    QCoro::Task<QString> taskTitleFromPastedText(QString text);
    QCoro::Task<PastedTaskDraft> taskDraftFromPastedText(QString text);
    // `today` supplies the current local date in `zone`.
    QCoro::Task<TaskDraft> taskDraftFromNaturalLanguage(QString note, QDateTime today = Clock::now(),
                                                        QTimeZone zone = QTimeZone::systemTimeZone());
    QCoro::Task<QString> organizedTaskNotes(QString title, QString notes);

    // --- Chat and e-mail action items ---
    // Empty input gives an empty result at once. Results name only ids of
    // the batch that was sent.
    QCoro::Task<QList<EmailActionItem>> detectEmailActionItems(QList<EmailItem> items,
                                                               std::optional<QString> userHint);
    QCoro::Task<QList<ChatActionItem>> detectActionItems(QList<ChatItem> items, std::optional<QString> userHint);
    QCoro::Task<QList<ChatTaskGroup>> groupChatsIntoTasks(QList<GroupingItem> items);

    // --- Daily report and browser activity ---
    // All six lists empty: AIError empty, nothing sent.
    QCoro::Task<QString> generateDailySummary(QList<ReportTaskInput> tasks, QList<ReportMeetingInput> meetings,
                                              QList<ReportEmailInput> emails = {},
                                              QList<ReportJiraCommentInput> jiraComments = {},
                                              QList<ReportDocInput> gwsDocs = {},
                                              QList<DomainActivityInput> domainHints = {},
                                              double untrackedSeconds = 0, QString reportTemplate = {});
    QCoro::Task<QString> summarizeBrowserActivity(QList<DomainActivityInput> domains);

    // --- Meetings ---
    QCoro::Task<QString> generateMeetingMinutes(QString transcript, std::optional<QString> title,
                                                QStringList attendees);
    QCoro::Task<QList<MeetingActionItem>> actionItemsFromMeeting(QString minutes, std::optional<QString> transcript,
                                                                 std::optional<QString> title,
                                                                 std::optional<QString> userHint);

    struct Testing
    {
        // Replaces the 60 s floor of the time-out rule, so a hang ends quickly.
        static void setTimeoutFloor(AIService& service, double seconds);
    };

private:
    QUrl m_baseUrl;
    bool m_baseUrlAllowed = false;
    QNetworkAccessManager* m_network = nullptr;
    HttpExchange::InFlight m_inFlight;
    double m_timeoutFloor = 60;
};
