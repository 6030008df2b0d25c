// The central state's captures of what the browser reports (chat messages,
// Jira issues and comments, e-mails, calendar events, document activity)
// and of the Office documents in use, with the debounced save they share.
// A look-up that fails counts as no match, except for records unique by
// their key (Jira issue, calendar event): an insert of such a key takes the
// stored row over with the new values, so after a failed look-up nothing is
// written for them (the stored row, its task link and fields others wrote
// stay) and the next report tries again.
#include "CaptureController.h"
#include "AppState.h"

#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Models/JiraCommentModel.h"
#include "TavikApp/Models/JiraIssueModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/StringExtras.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Services/KeywordExtractor.h"
#include "TavikAppCore/Services/OfficeDocMonitorService.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/SecretRedaction.h"
#include "TavikAppCore/Support/TextCase.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_LOGGING_CATEGORY(lcState)

namespace {

constexpr qsizetype kKeywordSnippets = 40;
constexpr qsizetype kKeywords = 8;
constexpr qsizetype kEmailSnippetPrefix = 60;
constexpr qsizetype kAutoCommentTextPrefix = 40;
// Browsing of any hosted Jira site scores toward the issue's task.
const QString kJiraSitesDomain = u"atlassian.net"_s;

QString flagText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

QVariant optionalValue(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

bool containsFolded(const QString& text, const QString& part)
{
    return TextCase::lower(text).contains(TextCase::lower(part));
}

// The work day of `moment`, from its start to the next work day's start: a
// moment outside the day's window (with 09:00 to 18:00, 20:00) still falls
// in one day, so the look-up and the row it makes agree.
std::pair<QDateTime, QDateTime> workDaySpan(const QDateTime& moment)
{
    const WorkDay::Window window = WorkDay::window();
    const QTimeZone zone = WorkDay::usableZone(QTimeZone::systemTimeZone());
    const QDateTime start = WorkDay::start(moment, window, zone);
    const QDateTime next = WorkDay::start(start.toTimeZone(zone).addDays(1), window, zone);
    return {start, next > start ? next : start.addSecs(86'400)};
}

std::shared_ptr<GoogleDocActivityModel> documentOfDay(RecordContext& context, const QString& docId,
                                                      const QDateTime& moment)
{
    const auto [start, next] = workDaySpan(moment);
    return context.fetchFirst<GoogleDocActivityModel>(
        Where::allOf({Where::eq(u"docId"_s, docId), Where::ge(u"openedAt"_s, start), Where::lt(u"openedAt"_s, next)}));
}

PoolTask::WorkerPool& officeScanPool()
{
    static auto* pool = new PoolTask::WorkerPool(1);
    return *pool;
}

// The payload with its page's address as it may be stored: without the
// page's tokens (SecretRedaction::redactAddress).
template <typename Payload>
Payload withStoredAddress(Payload payload)
{
    payload.url = SecretRedaction::redactAddress(payload.url);
    return payload;
}

} // namespace

CaptureController::CaptureController(AppState& state, ApiService* api, RunningApplicationsProvider runningApplications)
    : m_state(state)
    , m_api(api)
    , m_runningApplications(std::move(runningApplications))
{
}

ApiService& CaptureController::backendClient() const
{
    return m_api ? *m_api : ApiService::shared();
}

RecordContext* CaptureController::context() const
{
    return m_state.recordContext();
}

// --- Chat and Jira ---

void CaptureController::persistChatMessage(const ChatEventPayload& given, const QDateTime& at)
{
    const ChatEventPayload payload = withStoredAddress(given);
    if (!context() || !payload.threadId)
        return;
    auto conversation = context()->fetchFirst<ChatConversationModel>(Where::eq(u"threadId"_s, *payload.threadId));
    const QDateTime messageTime = payload.messageTimestamp.value_or(at);
    if (!conversation) {
        conversation = ChatConversationModel::make(payload.threadId, payload.roomName, payload.participants,
                                                   messageTime, messageTime);
        conversation->setMessageCount(1);
        if (const auto url = nilIfEmpty(payload.url))
            conversation->setChatUrl(url);
        context()->insert(conversation);
    } else {
        if (messageTime > conversation->lastMessageAt())
            conversation->setLastMessageAt(messageTime);
        conversation->setMessageCount(conversation->messageCount() + 1);
        if (!payload.participants.isEmpty())
            conversation->setParticipants(payload.participants);
        // Only spaces and tabs: a room name keeps its other white space.
        const QString room =
            trimmedWhere(payload.roomName.value_or(QString()), [](QChar c) { return c == u' ' || c == u'\t'; });
        if (!room.isEmpty() && !nilIfEmpty(conversation->roomName()))
            conversation->setRoomName(room);
        if (const auto url = nilIfEmpty(payload.url))
            conversation->setChatUrl(url);
    }

    if (const auto text = nilIfEmpty(payload.messageText)) {
        auto snippet = ChatSnippetModel::make(payload.author.value_or(u"unknown"_s), messageTime, *text);
        snippet->setConversation(conversation);
        context()->insert(snippet);
        // The latest snippets by message time, the new one last.
        QList<std::shared_ptr<ChatSnippetModel>> latest = context()->fetch<ChatSnippetModel>(FetchDescriptor{
            Where::refersTo(u"conversation"_s, conversation.get()), {{u"timestamp"_s, false}}, kKeywordSnippets});
        latest.removeIf([&](const auto& s) { return s == snippet; });
        QStringList texts;
        for (qsizetype i = std::min(latest.size(), kKeywordSnippets - 1) - 1; i >= 0; --i)
            texts.append(latest.at(i)->text());
        texts.append(snippet->text());
        conversation->setKeywords(KeywordExtractor::extract(texts.join(u' '), kKeywords));
    }
    scheduleBatchedSave();
}

void CaptureController::persistJiraIssue(const JiraIssuePayload& given, const QDateTime& at)
{
    const JiraIssuePayload payload = withStoredAddress(given);
    if (!context())
        return;
    QString error;
    auto issue = context()->fetchFirst<JiraIssueModel>(Where::eq(u"key"_s, payload.key), {}, &error);
    if (!error.isEmpty()) {
        VQLog::write(u"Jira issue look-up failed, sighting dropped: "_s + error);
        return;
    }
    if (!issue) {
        issue = JiraIssueModel::make(payload.key, payload.title, payload.status, payload.assignee, payload.issueType,
                                     payload.url);
        issue->setFirstSeenAt(at);
        issue->setLastSeenAt(at);
        context()->insert(issue);
    } else {
        issue->setLastSeenAt(at);
        if (const auto v = nilIfEmpty(payload.title))
            issue->setTitle(v);
        if (const auto v = nilIfEmpty(payload.status))
            issue->setStatus(v);
        if (const auto v = nilIfEmpty(payload.assignee))
            issue->setAssignee(v);
        if (const auto v = nilIfEmpty(payload.issueType))
            issue->setIssueType(v);
        if (const auto v = nilIfEmpty(payload.url))
            issue->setUrl(v);
    }

    if (!issue->taskId()) {
        const auto settings = context()->fetchFirst<SettingsModel>();
        const std::optional<QString> displayName = settings ? nilIfEmpty(settings->userDisplayName()) : std::nullopt;
        const QString status = issue->status().value_or(QString());
        const bool finished = containsFolded(status, u"done"_s) || containsFolded(status, u"close"_s)
            || containsFolded(status, u"resolved"_s);
        const std::optional<QString> assignee = nilIfEmpty(issue->assignee());
        const bool mine = !displayName || (assignee && containsFolded(*assignee, *displayName));
        if (!finished && assignee && mine) {
            const QString notes = u"✨ Auto from Jira\nStatus: "_s + nilIfEmpty(issue->status()).value_or(u"-"_s)
                + u"\nAssignee: "_s + assignee.value_or(u"-"_s);
            auto task = TaskModel::make(u"["_s + issue->key() + u"] "_s + issue->title().value_or(u"Jira issue"_s),
                                        notes, false, std::nullopt, TaskPlanningBucket::today, VQTask::Priority::none,
                                        std::nullopt, {issue->key()}, {kJiraSitesDomain});
            context()->insert(task);
            CloudDataSyncService::createTask(*task, backendClient());
            issue->setTaskId(task->id());
            issue->setTaskAutoGenerated(true);
            VQLog::write(u"auto-task from Jira"_s);
        }
    }
    saveNow();
}

void CaptureController::persistJiraComment(const JiraCommentPayload& given, const QDateTime& at)
{
    const JiraCommentPayload payload = withStoredAddress(given);
    if (!context())
        return;
    const QString commentId = payload.commentId
        ? *payload.commentId
        : u"auto:"_s + payload.author + u':' + Graphemes::prefix(payload.text, kAutoCommentTextPrefix);
    auto comment = context()->fetchFirst<JiraCommentModel>(
        Where::allOf({Where::eq(u"issueKey"_s, payload.key), Where::eq(u"commentId"_s, commentId)}));
    if (!comment) {
        context()->insert(JiraCommentModel::make(payload.key, commentId, payload.author, payload.text,
                                                 payload.createdAt.value_or(at), payload.isMine, payload.url));
        scheduleBatchedSave();
        VQLog::write(u"jira comment captured key="_s + payload.key + u" mine="_s + flagText(payload.isMine));
        return;
    }
    if (const auto url = nilIfEmpty(payload.url); url && url != comment->url()) {
        comment->setUrl(url);
        scheduleBatchedSave();
    }
}

// --- E-mail, calendar, documents ---

void CaptureController::persistEmailMessage(const EmailEventPayload& given, const QDateTime& at)
{
    const EmailEventPayload payload = withStoredAddress(given);
    if (!context())
        return;
    std::shared_ptr<EmailMessageModel> email;
    if (payload.messageId) {
        email = context()->fetchFirst<EmailMessageModel>(Where::eq(u"messageId"_s, *payload.messageId));
    } else {
        const QString prefix = Graphemes::prefix(payload.snippet, kEmailSnippetPrefix);
        const auto candidates = context()->fetch<EmailMessageModel>(FetchDescriptor{Where::allOf(
            {Where::eq(u"threadId"_s, optionalValue(payload.threadId)), Where::eq(u"subject"_s, payload.subject)})});
        for (const auto& candidate : candidates) {
            if (candidate->snippet().startsWith(prefix)) {
                email = candidate;
                break;
            }
        }
        if (!email && !candidates.isEmpty())
            email = candidates.first();
    }

    if (!email) {
        const EmailDirection direction = emailDirectionFromRaw(payload.direction).value_or(EmailDirection::inbound);
        context()->insert(EmailMessageModel::make(payload.messageId, payload.threadId, payload.subject, payload.snippet,
                                                  payload.from, payload.to, payload.receivedAt.value_or(at), direction,
                                                  payload.url));
    } else {
        // A stored snippet only grows, cut without the ellipsis of a new record.
        if (Graphemes::count(email->snippet()) < Graphemes::count(payload.snippet))
            email->setSnippet(Graphemes::prefix(payload.snippet, EmailMessageModel::maxSnippetLength));
        if (!payload.to.isEmpty())
            email->setParticipants(payload.to);
        if (const auto url = nilIfEmpty(payload.url))
            email->setUrl(url);
    }
    scheduleBatchedSave();
}

void CaptureController::persistWebCalendarEvent(const WebCalendarEventPayload& given)
{
    const WebCalendarEventPayload payload = withStoredAddress(given);
    if (!context())
        return;
    QString error;
    const auto event =
        context()->fetchFirst<WebCalendarEventModel>(Where::eq(u"sourceKey"_s, payload.sourceKey), {}, &error);
    if (!error.isEmpty()) {
        VQLog::write(u"web calendar event look-up failed, report dropped: "_s + error);
        return;
    }
    if (!event) {
        context()->insert(WebCalendarEventModel::make(
            payload.sourceKey, payload.title, payload.start, payload.end, payload.calendarName, payload.attendees,
            payload.url, payload.isAllDay, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        scheduleBatchedSave();
        VQLog::write(u"webcal event captured @"_s + payload.start.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s)
                     + u" +0000"_s);
        return;
    }
    // Location, notes, Meet link and status belong to the Workspace sync.
    event->setTitle(payload.title);
    event->setStartDate(payload.start);
    event->setEndDate(payload.end);
    event->setIsAllDay(payload.isAllDay);
    event->setCalendarName(payload.calendarName);
    if (!payload.attendees.isEmpty())
        event->setParticipantsBlob(payload.attendees.join(u'\n'));
    if (const auto url = nilIfEmpty(payload.url))
        event->setUrl(url);
    scheduleBatchedSave();
}

void CaptureController::persistGWSDoc(const GWSDocPayload& given)
{
    const GWSDocPayload payload = withStoredAddress(given);
    if (!context())
        return;
    if (const auto doc = documentOfDay(*context(), payload.docId, payload.openedAt)) {
        doc->setTitle(payload.title);
        doc->setLastActiveAt(payload.lastActiveAt);
        if (payload.didEdit)
            doc->setDidEdit(true);
        if (const auto url = nilIfEmpty(payload.url))
            doc->setUrl(url);
        scheduleBatchedSave();
        return;
    }
    context()->insert(GoogleDocActivityModel::make(payload.docId, payload.kind, payload.title, payload.url,
                                                   payload.didEdit, 0, payload.openedAt, payload.lastActiveAt));
    scheduleBatchedSave();
    VQLog::write(u"gws doc captured kind="_s + payload.kind + u" edit="_s + flagText(payload.didEdit));
}

// --- Office documents ---

const QMap<QString, QString>& CaptureController::officeApps()
{
    static const QMap<QString, QString> apps{
        {u"com.microsoft.Word"_s, u"word"_s},
        {u"com.microsoft.Excel"_s, u"excel"_s},
        {u"com.microsoft.Powerpoint"_s, u"ppt"_s},
    };
    return apps;
}

void CaptureController::installOfficeScanTrigger()
{
    m_officeDocTimer =
        Scheduler::instance().repeating(u"AppState.officeDocTimer"_s, 60s, this, [this] { scanOfficeDocs(); });
    scanOfficeDocs();
}

void CaptureController::stopOfficeScanTimer()
{
    if (m_officeDocTimer)
        m_officeDocTimer->cancel();
}

void CaptureController::scanOfficeDocs()
{
    const QDateTime since = WorkDay::start(Clock::now());
    const RunningApplications running = m_runningApplications ? m_runningApplications() : RunningApplications{};
    QMap<QString, QString> apps;
    for (auto it = officeApps().cbegin(); it != officeApps().cend(); ++it) {
        if (running.bundleIds.contains(it.key()))
            apps.insert(it.key(), it.value());
    }
    // Each scan credits one period to the document in front: a scan that
    // overlaps a running one would credit the same minute twice.
    if (apps.isEmpty() || m_officeScanInFlight)
        return;
    m_officeScanInFlight = true;
    runOfficeScan(QPointer<CaptureController>(this), since, std::move(apps), running.frontmost);
}

QCoro::Task<void> CaptureController::runOfficeScan(QPointer<CaptureController> self, QDateTime since,
                                                   QMap<QString, QString> apps, std::optional<QString> frontmost)
{
    QList<OfficeDocEntry> entries;
    try {
        auto scan = [since, apps, frontmost] { return OfficeDocMonitorService::scanTodayDocs(since, apps, frontmost); };
        entries = co_await PoolTask::run(officeScanPool(), std::move(scan));
    } catch (const std::exception& failure) {
        qCWarning(lcState) << "office scan failed:" << failure.what();
    }
    if (!self)
        co_return;
    self->m_officeScanInFlight = false;
    for (const OfficeDocEntry& entry : std::as_const(entries))
        self->persistOfficeDoc(entry);
}

void CaptureController::persistOfficeDoc(const OfficeDocEntry& entry)
{
    if (!context())
        return;
    const QDateTime now = Clock::now();
    const QString docId = u"office:"_s + entry.path;
    if (const auto doc = documentOfDay(*context(), docId, now)) {
        doc->setTitle(entry.title);
        if (!nilIfEmpty(doc->url()))
            doc->setUrl(entry.path);
        if (entry.isEditProxy) {
            doc->setDidEdit(true);
            doc->setActiveSeconds(doc->activeSeconds() + officeScanSeconds);
        }
        doc->setLastActiveAt(now);
        scheduleBatchedSave();
        return;
    }
    context()->insert(GoogleDocActivityModel::make(docId, entry.kind, entry.title, entry.path, entry.isEditProxy,
                                                   entry.isEditProxy ? officeScanSeconds : 0, now, now));
    scheduleBatchedSave();
    VQLog::write(u"office doc captured kind="_s + entry.kind + u" edit="_s + flagText(entry.isEditProxy));
}

// --- The debounced save ---

void CaptureController::scheduleBatchedSave()
{
    const QDateTime now = Clock::now();
    if (!m_unsavedSince)
        m_unsavedSince = now;
    const auto sinceFirst = std::chrono::milliseconds(m_unsavedSince->msecsTo(now));
    const auto delay = std::clamp(saveAtLeastEvery - sinceFirst, 0ms, saveDebounce);
    if (m_batchedSave)
        m_batchedSave->cancel();
    m_batchedSave = Scheduler::instance().singleShot(u"AppState.batchedSave"_s, delay, this, [this] {
        m_unsavedSince.reset();
        QString error;
        if (context() && !context()->save(&error))
            qCWarning(lcState) << "saving the captures failed:" << error;
    });
}

void CaptureController::cancelBatchedSave()
{
    if (m_batchedSave)
        m_batchedSave->cancel();
    m_unsavedSince.reset();
}

bool CaptureController::saveNow()
{
    cancelBatchedSave();
    QString error;
    if (!context() || context()->save(&error))
        return true;
    qCWarning(lcState) << "saving the captures failed:" << error;
    return false;
}
