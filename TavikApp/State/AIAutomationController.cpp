// The central state's AI work: the scans of chats and e-mails, tasks from
// typed and pasted text, the grouping of today's chats and the task from one
// chat. Each job runs on the main thread and waits only for the AI; after
// every wait it reaches the state through a QPointer and reads the records
// afresh (one object per row, so links made meanwhile show), skipping
// deleted ones.
#include "AIAutomationController.h"
#include "AppState.h"

#include "AIAutomationRules.h"
#include "AppStateAIGuards.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/StringExtras.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/GoogleWebHosts.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
namespace Rules = AIAutomationRules;

namespace {

QString flagText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

std::shared_ptr<TaskModel> insertAITask(RecordContext& context, ApiService& api, const QString& title,
                                        const QString& notes, const QStringList& keywords, const QStringList& domains)
{
    auto task = TaskModel::make(title, notes, false, std::nullopt, TaskPlanningBucket::today, VQTask::Priority::none,
                                std::nullopt, keywords, domains);
    context.insert(task);
    CloudDataSyncService::createTask(*task, api);
    return task;
}

// The records of `records` still in `context` after a wait: neither deleted
// by a commit nor removed in the context meanwhile. One fetch; the context
// hands out the same objects, so their fields are the current ones.
template <typename T>
QSet<const Record*> stillPresent(RecordContext& context, const QList<std::shared_ptr<T>>& records)
{
    QSet<const Record*> present;
    QList<qint64> stored;
    for (const auto& record : records) {
        if (record->isDeleted() || record->context() != &context)
            continue;
        if (record->persistentId() == 0)
            present.insert(record.get());
        else
            stored.append(record->persistentId());
    }
    if (!stored.isEmpty()) {
        for (const auto& record : context.fetch<T>(FetchDescriptor{Where::pkIn(stored), {}}))
            present.insert(record.get());
    }
    return present;
}

// One AI request's answer, or the text of its failure, whatever its kind:
// every job logs that text and gives up.
template <typename T>
struct AIAnswer
{
    T value{};
    std::optional<QString> failure;
};

template <typename T>
QCoro::Task<AIAnswer<T>> answerOf(QCoro::Task<T> request)
{
    AIAnswer<T> answer;
    try {
        answer.value = co_await std::move(request);
    } catch (const AIService::Failure& e) {
        answer.failure = e.description();
    } catch (...) {
        answer.failure = u"unexpected failure"_s;
    }
    co_return answer;
}

} // namespace

AIAutomationController::AIAutomationController(AppState& state, AIService& ai, ApiService* api,
                                               WorkspaceSyncSource* workspaceSync)
    : m_state(state)
    , m_ai(ai)
    , m_api(api)
    , m_workspaceSync(workspaceSync)
{
}

RecordContext* AIAutomationController::context() const
{
    return m_state.recordContext();
}

ApiService& AIAutomationController::backendClient() const
{
    return m_api ? *m_api : ApiService::shared();
}

bool AIAutomationController::stillCurrent(const QPointer<AIAutomationController>& self,
                                          const QPointer<RecordContext>& context)
{
    return self && context && context == self->context();
}

AIJobGuard::AIJobGuard(AIAutomationController* controller) : m_state(controller)
{
    if (++controller->m_aiJobs == 1)
        Q_EMIT controller->isAIBusyChanged();
}

AIJobGuard::~AIJobGuard()
{
    release();
}

void AIJobGuard::release()
{
    if (m_released)
        return;
    m_released = true;
    if (m_state && --m_state->m_aiJobs == 0)
        Q_EMIT m_state->isAIBusyChanged();
}

void AIAutomationController::installChatAnalysisTriggers()
{
    if (!AIService::isAvailable())
        return;
    const QPointer<AIAutomationController> self(this);
    Scheduler::instance().singleShot(u"AppState.chatAnalysisFirst"_s, 90s, this, [self] { runScheduledScans(self); });
    if (m_chatAnalysisTimer)
        m_chatAnalysisTimer->cancel();
    m_chatAnalysisTimer = Scheduler::instance().repeating(u"AppState.chatAnalysisTimer"_s, 300s, this,
                                                          [self] { runScheduledScans(self); });
}

void AIAutomationController::stopAIAutomationTimers()
{
    if (m_chatAnalysisTimer)
        m_chatAnalysisTimer->cancel();
    if (m_googleWorkspaceSyncTimer)
        m_googleWorkspaceSyncTimer->cancel();
}

QCoro::Task<void> AIAutomationController::runScheduledScans(QPointer<AIAutomationController> self)
{
    try {
        if (!self)
            co_return;
        co_await self->autoAnalyzeChatsForTasks(false);
        if (!self)
            co_return;
        co_await self->autoAnalyzeEmailsForTasks(false);
    } catch (...) {
        VQLog::write(u"AI scan ended with an unexpected failure"_s);
    }
}

// --- The scans ---

QCoro::Task<void> AIAutomationController::autoAnalyzeChatsForTasks(bool force)
{
    if (m_analysisInFlight || !context())
        co_return;
    if (!AIService::isAvailable()) {
        VQLog::write(u"autoAnalyzeChats skipped: AI unavailable"_s);
        co_return;
    }
    const auto settings = context()->fetchFirst<SettingsModel>();
    if (!force && settings && !settings->autoTaskFromChatEnabled()) {
        VQLog::write(u"autoAnalyzeChats skipped: disabled in settings"_s);
        co_return;
    }
    const FetchDescriptor today{
        Where::allOf({Where::isNull(u"taskId"_s), Where::ge(u"lastMessageAt"_s, WorkDay::currentStart())}),
        {{u"lastMessageAt"_s, false}}};
    QList<std::shared_ptr<ChatConversationModel>> chats = context()->fetch<ChatConversationModel>(today);
    // The store compares a field with a value only: the counts are compared here.
    if (!force)
        chats.removeIf([](const auto& chat) { return chat->messageCount() <= chat->lastAnalyzedMessageCount(); });
    if (chats.isEmpty()) {
        VQLog::write(u"autoAnalyzeChats: no chats to analyze (force="_s + flagText(force) + u')');
        co_return;
    }
    const std::optional<QString> hint = settings ? nilIfEmpty(settings->userDisplayName()) : std::nullopt;

    const QPointer<AIAutomationController> self(this);
    const QPointer<RecordContext> context(this->context());
    const QPointer<AIService> ai(&m_ai);
    const AIJobGuard busy(this);
    const FlagHold<AIAutomationController> inFlight(self, &m_analysisInFlight);

    // Newest first, one batch after another, each applied and saved on its
    // answer: a backlog never grows into one request that times out.
    for (qsizetype offset = 0; offset < chats.size(); offset += Rules::scanBatchSize) {
        struct Selected
        {
            std::shared_ptr<ChatConversationModel> chat;
            qint64 messageCount; // messages collected later stay waiting
        };
        QHash<QString, Selected> batch;
        QList<Selected> order;
        QList<std::shared_ptr<ChatConversationModel>> sent;
        QList<AIService::ChatItem> items;
        const auto slice = chats.mid(offset, Rules::scanBatchSize);
        const QSet<const Record*> chosen = stillPresent(*context, slice);
        for (const auto& chat : slice) {
            if (!chosen.contains(chat.get()) || chat->taskId())
                continue;
            const QString key = UuidText::format(chat->id());
            const Selected selected{chat, chat->messageCount()};
            batch.insert(key, selected);
            order.append(selected);
            sent.append(chat);
            items.append({key, Rules::chatWho(chat->roomName(), chat->participants()),
                          Rules::snippetLines(chat->snippets(), Rules::scanSnippetCount)});
        }
        if (items.isEmpty())
            continue;
        VQLog::write(u"autoAnalyzeChats: %1 chats to analyze (force=%2, userHint=%3)"_s.arg(items.size())
                         .arg(flagText(force), hint.value_or(u"auto"_s)));

        const AIAnswer<QList<AIService::ChatActionItem>> results =
            co_await answerOf(ai->detectActionItems(items, hint));
        if (!stillCurrent(self, context))
            co_return;
        if (results.failure) {
            VQLog::write(u"autoAnalyzeChats failed: "_s + *results.failure);
            co_return;
        }
        VQLog::write(u"autoAnalyzeChats: AI found %1 action items"_s.arg(results.value.size()));
        const QSet<const Record*> present = stillPresent(*context, sent);
        for (const AIService::ChatActionItem& result : results.value) {
            const auto found = batch.constFind(result.chatId);
            if (found == batch.constEnd())
                continue;
            const auto& chat = found->chat;
            if (!present.contains(chat.get()) || chat->taskId())
                continue;
            const auto task = insertAITask(*context, self->backendClient(), result.title,
                                           Rules::chatTaskNotes(result.why, chat->participants()), chat->keywords(),
                                           {GoogleWebHosts::chat, GoogleWebHosts::mail});
            chat->setTaskId(task->id());
            chat->setTaskAutoGenerated(true);
            VQLog::write(u"auto-task created from chat"_s);
        }
        const QDateTime now = Clock::now();
        for (const Selected& selected : order) {
            if (!present.contains(selected.chat.get()))
                continue;
            selected.chat->setLastAnalyzedMessageCount(selected.messageCount);
            selected.chat->setLastAnalyzedAt(now);
        }
        context->save();
        if (!ai)
            co_return;
    }
}

QCoro::Task<void> AIAutomationController::autoAnalyzeEmailsForTasks(bool force)
{
    co_await analyzeEmailsForTasks(force);
}

QCoro::Task<AIAutomationController::EmailScanOutcome> AIAutomationController::analyzeEmailsForTasks(bool force)
{
    if (m_analysisInFlight)
        co_return EmailScanOutcome::busy;
    if (!context() || !AIService::isAvailable())
        co_return EmailScanOutcome::unavailable;
    const auto settings = context()->fetchFirst<SettingsModel>();
    if (!force && settings && !settings->autoTaskFromChatEnabled())
        co_return EmailScanOutcome::switchedOff;
    const Predicate selection = force
        ? Where::allOf({Where::isNull(u"taskId"_s), Where::ge(u"receivedAt"_s, WorkDay::currentStart()),
                        Where::eq(u"directionRaw"_s, u"inbound"_s)})
        : Where::allOf({Where::isNull(u"taskId"_s), Where::isNull(u"lastAnalyzedAt"_s),
                        Where::eq(u"directionRaw"_s, u"inbound"_s)});
    const QList<std::shared_ptr<EmailMessageModel>> emails =
        context()->fetch<EmailMessageModel>(FetchDescriptor{selection, {{u"receivedAt"_s, false}}});
    if (emails.isEmpty())
        co_return EmailScanOutcome::nothingToScan;
    const std::optional<QString> hint = settings ? nilIfEmpty(settings->userDisplayName()) : std::nullopt;

    const QPointer<AIAutomationController> self(this);
    const QPointer<RecordContext> context(this->context());
    const QPointer<AIService> ai(&m_ai);
    const AIJobGuard busy(this);
    const FlagHold<AIAutomationController> inFlight(self, &m_analysisInFlight);

    for (qsizetype offset = 0; offset < emails.size(); offset += Rules::scanBatchSize) {
        QHash<QString, std::shared_ptr<EmailMessageModel>> batch;
        QList<std::shared_ptr<EmailMessageModel>> order;
        QList<AIService::EmailItem> items;
        const auto slice = emails.mid(offset, Rules::scanBatchSize);
        const QSet<const Record*> chosen = stillPresent(*context, slice);
        for (const auto& email : slice) {
            if (!chosen.contains(email.get()) || email->taskId())
                continue;
            const QString key = UuidText::format(email->id());
            batch.insert(key, email);
            order.append(email);
            const Rules::Recipients recipients = Rules::emailRecipients(email->participants());
            items.append({key, email->from(), recipients.to, recipients.cc, email->subject(), email->snippet()});
        }
        if (items.isEmpty())
            continue;
        VQLog::write(u"autoAnalyzeEmails: %1 emails to analyze (force=%2, userHint=%3)"_s.arg(items.size())
                         .arg(flagText(force), hint.value_or(u"auto"_s)));

        const AIAnswer<QList<AIService::EmailActionItem>> results =
            co_await answerOf(ai->detectEmailActionItems(items, hint));
        if (!stillCurrent(self, context))
            co_return EmailScanOutcome::failed;
        if (results.failure) {
            VQLog::write(u"autoAnalyzeEmails failed: "_s + *results.failure);
            co_return EmailScanOutcome::failed;
        }
        VQLog::write(u"autoAnalyzeEmails: AI found %1 action items"_s.arg(results.value.size()));
        const QSet<const Record*> present = stillPresent(*context, order);
        for (const AIService::EmailActionItem& result : results.value) {
            const auto email = batch.value(result.emailId);
            if (!email || !present.contains(email.get()) || email->taskId())
                continue;
            const auto task = insertAITask(*context, self->backendClient(), result.title,
                                           Rules::emailTaskNotes(result.why, email->from(), email->subject()), {},
                                           {GoogleWebHosts::mail});
            email->setTaskId(task->id());
            email->setTaskAutoGenerated(true);
            VQLog::write(u"auto-task created from email"_s);
        }
        const QDateTime now = Clock::now();
        for (const auto& email : order) {
            if (present.contains(email.get()))
                email->setLastAnalyzedAt(now);
        }
        context->save();
        if (!ai)
            co_return EmailScanOutcome::scanned;
    }
    co_return EmailScanOutcome::scanned;
}

// --- Tasks from text ---

QCoro::Task<std::optional<QUuid>> AIAutomationController::createTaskFromNaturalLanguage(QString text)
{
    return createTaskFromText(std::move(text), false);
}

QCoro::Task<std::optional<QUuid>> AIAutomationController::createTaskFromPastedText(QString text)
{
    return createTaskFromText(std::move(text), true);
}

QCoro::Task<std::optional<QUuid>> AIAutomationController::createTaskFromText(QString text, bool pasted)
{
    if (!context())
        co_return std::nullopt;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;

    QString title = Rules::fallbackTitle(trimmed);
    std::optional<QString> summary;
    std::optional<QString> details;
    std::optional<QDateTime> dueDate;
    QString bucket = u"today"_s;
    VQTask::Priority priority = VQTask::Priority::none;
    std::optional<double> estimatedDuration;

    const QPointer<AIAutomationController> self(this);
    const QPointer<RecordContext> context(this->context());
    if (AIService::isAvailable()) {
        const QPointer<AIService> ai(&m_ai);
        std::optional<QString> failure;
        {
            const AIJobGuard busy(this);
            try {
                if (pasted) {
                    const AIService::PastedTaskDraft draft = co_await ai->taskDraftFromPastedText(trimmed);
                    title = draft.title;
                    summary = nilIfEmpty(draft.summary);
                    details = nilIfEmpty(draft.details);
                } else {
                    const AIService::TaskDraft draft = co_await ai->taskDraftFromNaturalLanguage(trimmed, Clock::now());
                    title = draft.title;
                    summary = draft.summary;
                    details = draft.details;
                    bucket = Rules::resolvePlanningBucket(draft.planningBucket, draft.dueDate, Clock::now());
                    dueDate = bucket == u"someday"_s ? std::nullopt : draft.dueDate;
                    priority = Rules::priority(draft.priority);
                    if (draft.estimatedDurationHours)
                        estimatedDuration = *draft.estimatedDurationHours * 3600;
                }
            } catch (const AIService::Failure& e) {
                failure = e.description();
            } catch (...) {
                failure = u"unexpected failure"_s;
            }
        }
        if (!stillCurrent(self, context))
            co_return std::nullopt;
        if (failure)
            VQLog::write((pasted ? u"manual pasted task draft failed: "_s : u"natural-language task draft failed: "_s)
                         + *failure);
    }

    const QString notes =
        Rules::textTaskNotes(summary, details, pasted ? u"붙여넣은 원문:\n"_s : u"입력:\n"_s, trimmed);
    std::shared_ptr<TaskModel> task;
    if (pasted) {
        task = TaskModel::make(title, notes, false, std::nullopt, TaskPlanningBucket::today, VQTask::Priority::none,
                               std::nullopt, {}, {u"manual-paste"_s});
    } else {
        task = TaskModel::make(title, notes, false, dueDate,
                               bucket == u"someday"_s ? TaskPlanningBucket::someday : TaskPlanningBucket::today,
                               priority, estimatedDuration, {u"manual"_s, u"ai"_s}, {u"manual-ai"_s});
        task->setPlanningBucketRaw(bucket);
    }
    context->insert(task);
    CloudDataSyncService::createTask(*task, self->backendClient());
    context->save();
    VQLog::write(pasted ? u"created task from pasted text"_s : u"created task from natural-language text"_s);
    co_return task->id();
}

// --- Grouping of today's chats ---

QCoro::Task<AIAutomationController::ChatGroupingOutcome> AIAutomationController::groupTodaysChatsIntoTasks()
{
    if (!context())
        co_return ChatGroupingOutcome::unavailable;
    const AIJobGuard busy(this);
    if (!AIService::isAvailable()) {
        VQLog::write(u"groupTodaysChatsIntoTasks: AI unavailable"_s);
        co_return ChatGroupingOutcome::unavailable;
    }
    const FetchDescriptor today{
        Where::allOf({Where::ge(u"lastMessageAt"_s, WorkDay::currentStart()), Where::isNull(u"taskId"_s)}),
        {{u"lastMessageAt"_s, false}}};
    const QList<std::shared_ptr<ChatConversationModel>> chats = context()->fetch<ChatConversationModel>(today);
    if (chats.isEmpty())
        co_return ChatGroupingOutcome::nothingToGroup;

    QHash<QString, std::shared_ptr<ChatConversationModel>> byKey;
    QList<AIService::GroupingItem> items;
    for (const auto& chat : chats) {
        const QString key = UuidText::format(chat->id());
        byKey.insert(key, chat);
        items.append({key, Rules::chatWho(chat->roomName(), chat->participants()), chat->keywords(),
                      Rules::snippetLines(chat->snippets(), Rules::groupingSnippetCount)});
    }

    const QPointer<AIAutomationController> self(this);
    const QPointer<RecordContext> context(this->context());
    const QPointer<AIService> ai(&m_ai);
    const AIAnswer<QList<AIService::ChatTaskGroup>> grouped = co_await answerOf(ai->groupChatsIntoTasks(items));
    if (!stillCurrent(self, context))
        co_return ChatGroupingOutcome::failed;
    if (grouped.failure) {
        VQLog::write(u"groupTodaysChatsIntoTasks failed: "_s + *grouped.failure);
        co_return ChatGroupingOutcome::failed;
    }
    const QList<AIService::ChatTaskGroup>& groups = grouped.value;

    const QSet<const Record*> present = stillPresent(*context, chats);
    QSet<QString> handedOut;
    for (const AIService::ChatTaskGroup& group : groups) {
        QList<std::shared_ptr<ChatConversationModel>> linked;
        for (const QString& key : group.chatIds) {
            if (handedOut.contains(key))
                continue;
            handedOut.insert(key);
            // A chat linked by another job during the request keeps its task.
            const auto chat = byKey.value(key);
            if (chat && present.contains(chat.get()) && !chat->taskId())
                linked.append(chat);
        }
        if (linked.isEmpty() || group.title.trimmed().isEmpty())
            continue;
        QStringList participants;
        QStringList keywords;
        for (const auto& chat : linked) {
            participants += chat->participants();
            keywords += chat->keywords();
        }
        const auto task = insertAITask(
            *context, self->backendClient(), group.title,
            Rules::groupingTaskNotes(Rules::distinctLimited(participants, Rules::groupingListLimit)),
            Rules::distinctLimited(keywords, Rules::groupingListLimit), {GoogleWebHosts::chat, GoogleWebHosts::mail});
        for (const auto& chat : linked)
            chat->setTaskId(task->id());
    }
    context->save();
    VQLog::write(u"AI grouped %1 chats into %2 tasks"_s.arg(chats.size()).arg(groups.size()));
    co_return ChatGroupingOutcome::made;
}

// --- Task from one chat ---

std::optional<QUuid> AIAutomationController::createTaskFromChat(const std::shared_ptr<ChatConversationModel>& chat)
{
    if (!context() || !chat || chat->isDeleted())
        return std::nullopt;
    const QStringList participants = chat->participants();
    const QStringList keywords = chat->keywords();
    const QString title = Rules::chatFallbackTitle(chat->roomName(), participants, keywords);
    const std::optional<QString> notes =
        participants.isEmpty() ? std::nullopt : std::optional<QString>(u"참여자: "_s + participants.join(u", "_s));
    auto task = TaskModel::make(title, notes, false, std::nullopt, TaskPlanningBucket::today, VQTask::Priority::none,
                                std::nullopt, keywords, {GoogleWebHosts::chat, GoogleWebHosts::mail});
    context()->insert(task);
    CloudDataSyncService::createTask(*task, backendClient());
    const QUuid taskId = task->id();
    chat->setTaskId(taskId);

    const FetchDescriptor today{
        Where::allOf({Where::isNull(u"taskId"_s), Where::ge(u"startTime"_s, WorkDay::currentStart())}), {}};
    const std::optional<QString> threadId = nilIfEmpty(chat->threadId().value_or(QString()).trimmed());
    const std::optional<QString> urlKey = Rules::normalizedConversationURL(chat->chatUrl());
    for (const auto& session : context()->fetch<ActivitySessionModel>(today)) {
        if (Rules::isChatOrMailSession(session->domain()) && Rules::sessionMatches(session->url(), threadId, urlKey)) {
            session->setTaskId(taskId);
            session->setLinkSourceRaw(toRaw(ActivitySession::LinkSource::manual));
        }
    }
    context()->save();
    VQLog::write(u"created task from chat"_s);
    if (AIService::isAvailable())
        titleFromChat(QPointer<AIAutomationController>(this), taskId, title, participants, chat->roomName(),
                      Rules::snippetLines(chat->snippets(), Rules::scanSnippetCount), keywords);
    return taskId;
}

QCoro::Task<void> AIAutomationController::titleFromChat(QPointer<AIAutomationController> self, QUuid taskId,
                                                        QString fallbackTitle, QStringList participants,
                                                        std::optional<QString> roomName, QStringList snippets,
                                                        QStringList keywords)
{
    if (!self)
        co_return;
    const QPointer<AIService> ai(&self->m_ai);
    const AIAnswer<QString> titled =
        co_await answerOf(ai->taskTitleFromChat(participants, roomName, snippets, keywords));
    if (!self)
        co_return;
    if (titled.failure) {
        VQLog::write(u"AI title failed: "_s + *titled.failure);
        co_return;
    }
    const QString& answer = titled.value;
    if (answer.isEmpty() || !self->context())
        co_return;
    // A title the user wrote meanwhile stays.
    const auto task = self->context()->fetchFirst<TaskModel>(Where::eq(u"id"_s, taskId));
    if (task && task->title() == fallbackTitle)
        self->patchTaskTitle(taskId, answer);
}

void AIAutomationController::patchTaskTitle(const QUuid& taskId, const QString& title)
{
    if (!context())
        return;
    const auto task = context()->fetchFirst<TaskModel>(Where::eq(u"id"_s, taskId));
    if (!task)
        return;
    task->setTitle(title);
    context()->save();
    CloudDataSyncService::pushTask(*task, backendClient());
    VQLog::write(u"AI updated task title"_s);
}
