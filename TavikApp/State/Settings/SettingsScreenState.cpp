#include "SettingsScreenState.h"

#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/RetentionSweeper.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"
#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/State/AIAutomationController.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/ThemeMode.h"
#include "TavikApp/Utils/UserDefaults.h"

#include "TavikAppCore/Support/Clock.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

const QString SettingsScreenState::emailAnalysisBusyText =
    u"다른 분석이 진행 중이라 이번에는 검사하지 않았습니다. 잠시 후 다시 시도해 주세요."_s;
const QString SettingsScreenState::emailAnalysisUnavailableText =
    u"AI 엔진을 사용할 수 없어 메일을 검사하지 못했습니다."_s;
const QString SettingsScreenState::emailAnalysisFailedText = u"메일 분석에 실패했습니다. 잠시 후 다시 시도해 주세요."_s;
const QString SettingsScreenState::logoutIncompleteText =
    u"로그아웃했지만 키링에 저장된 로그인 정보를 모두 지우지 못했습니다."_s;

SettingsScreenState::SettingsScreenState(AppState& appState, RecordContext& context, Options options, QObject* parent)
    : QObject(parent)
    , m_appState(&appState)
    , m_context(&context)
    , m_options(std::move(options))
    , m_usePreferredEngine(TranscriptionPreferences::usePreferredEngineIfAvailable())
    , m_fallbackToSystemSpeech(TranscriptionPreferences::fallbackToSystemSpeech())
{
    const RecordClass* settingsClass = &SettingsModel::description();
    connect(&context, &RecordContext::fieldChanged, this, [this, settingsClass](Record* record, int) {
        if (&record->recordClass() == settingsClass)
            Q_EMIT recordChanged();
    });
    connect(&context, &RecordContext::changed, this, [this, settingsClass](const StoreChange& change) {
        if (change.recordClass == settingsClass)
            Q_EMIT recordChanged();
    });
    connect(&updater(), &UpdateService::changed, this, &SettingsScreenState::changedScreen);
}

SettingsScreenState::~SettingsScreenState()
{
    // A screen closed while its template was being typed leaves it normalised.
    if (m_context)
        finishReportTemplateEditing();
}

ApiService& SettingsScreenState::api() const
{
    return m_options.api ? *m_options.api : ApiService::shared();
}

GoogleWorkspaceSyncService& SettingsScreenState::workspace() const
{
    return m_options.workspace ? *m_options.workspace : GoogleWorkspaceSyncService::shared();
}

// --- The settings record ---

std::shared_ptr<SettingsModel> SettingsScreenState::settings()
{
    // Made and stored at once when missing, so two readers never make two.
    std::shared_ptr<SettingsModel> record = SettingsModel::loadOrCreate(*m_context);
    if (!m_templateTyping) {
        const QString normalized = ReportTemplateDefaults::normalized(record->reportTemplate());
        if (normalized != record->reportTemplate()) {
            record->setReportTemplate(normalized);
            m_context->save();
        }
    }
    return record;
}

void SettingsScreenState::saveSettings(bool syncCore)
{
    const std::shared_ptr<SettingsModel> record = settings();
    // A failed save is dropped: the values stay in the record and on screen.
    m_context->save();
    CloudDataSyncService::pushSettings(*record, api());
    if (syncCore && m_appState)
        m_appState->syncSettings(*record);
}

void SettingsScreenState::edit(const std::function<void(SettingsModel&)>& change, bool syncCore)
{
    change(*settings());
    saveSettings(syncCore);
}

// --- General ---

void SettingsScreenState::setThemeMode(const QString& raw)
{
    UserDefaults::setString(ThemeModes::defaultsKey, raw);
}

void SettingsScreenState::setDisplayName(const QString& text)
{
    settings()->setUserDisplayName(text);
    CommunityIdentity::setDisplayName(text);
    if (CommunityIdentity::isLocalMode()) {
        m_nickname = text;
        CommunityIdentity::setProfile(std::nullopt, text, std::nullopt);
        changedScreen();
    }
    saveSettings(false);
}

qint64 SettingsScreenState::currentEmailTaskCount() const
{
    QString error;
    const qint64 count = m_context->fetchCount(EmailMessageModel::description(), Where::notNull(u"taskId"_s), &error);
    return error.isEmpty() ? count : 0;
}

void SettingsScreenState::analyzeEmailsNow()
{
    if (m_emailAnalysisRunning)
        return;
    runEmailAnalysis(this);
}

QCoro::Task<void> SettingsScreenState::runEmailAnalysis(QPointer<SettingsScreenState> self)
{
    self->m_emailAnalysisRunning = true;
    self->m_emailAnalysisMessage.reset();
    self->changedScreen();
    const qint64 before = self->currentEmailTaskCount();
    const QPointer<AppState> state = self->m_appState;
    AIAutomationController::EmailScanOutcome outcome = AIAutomationController::EmailScanOutcome::unavailable;
    if (state)
        outcome = co_await state->automation().analyzeEmailsForTasks(true);
    if (!self)
        co_return;
    const qint64 created = std::max<qint64>(0, self->currentEmailTaskCount() - before);
    using Outcome = AIAutomationController::EmailScanOutcome;
    switch (outcome) {
    case Outcome::busy: self->m_emailAnalysisMessage = emailAnalysisBusyText; break;
    case Outcome::unavailable: self->m_emailAnalysisMessage = emailAnalysisUnavailableText; break;
    case Outcome::failed:
        // Batches answered before the failure may have made tasks.
        self->m_emailAnalysisMessage = created > 0
            ? QString::number(created) + u"개의 할 일이 생성되었습니다. "_s + emailAnalysisFailedText
            : emailAnalysisFailedText;
        break;
    case Outcome::scanned:
    case Outcome::nothingToScan:
    case Outcome::switchedOff:
        self->m_emailAnalysisMessage = created == 0 ? u"검사가 끝났고 새로 추가할 일이 없습니다."_s
                                                    : QString::number(created) + u"개의 할 일이 생성되었습니다."_s;
        break;
    }
    self->m_emailAnalysisRunning = false;
    self->changedScreen();
}

// --- Speech ---

void SettingsScreenState::setUsePreferredEngine(bool value)
{
    if (value == m_usePreferredEngine)
        return;
    m_usePreferredEngine = value;
    TranscriptionPreferences::setUsePreferredEngineIfAvailable(value);
    changedScreen();
}

void SettingsScreenState::setFallbackToSystemSpeech(bool value)
{
    if (value == m_fallbackToSystemSpeech)
        return;
    m_fallbackToSystemSpeech = value;
    TranscriptionPreferences::setFallbackToSystemSpeech(value);
    changedScreen();
}

// --- Privacy ---

void SettingsScreenState::purgeOldData()
{
    // The line names the period the sweep applied, which it holds to its floor.
    const qint64 days = RetentionSweeper::effectiveDays(settings()->retentionDays());
    const qint64 deleted = RetentionSweeper::purge(*m_context, days, Clock::now());
    m_retentionCleanupMessage = deleted == 0
        ? u"보관 기간 "_s + QString::number(days) + u"일 기준으로 정리할 오래된 데이터가 없습니다."_s
        : u"보관 기간 "_s + QString::number(days) + u"일 기준으로 "_s + QString::number(deleted)
            + u"건을 삭제했습니다."_s;
    changedScreen();
}

// --- Report ---

QSet<QString> SettingsScreenState::reportDaySet(const QString& days)
{
    QSet<QString> out;
    for (const QString& piece : days.split(u',', Qt::SkipEmptyParts)) {
        const QString code = piece.trimmed();
        if (!code.isEmpty())
            out.insert(code);
    }
    return out;
}

void SettingsScreenState::setReportDay(const QString& code, bool chosen)
{
    static const QStringList order{u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    const std::shared_ptr<SettingsModel> record = settings();
    QSet<QString> set = reportDaySet(record->autoReportDays());
    if (chosen)
        set.insert(code);
    else
        set.remove(code);
    QStringList kept;
    for (const QString& day : order) {
        if (set.contains(day))
            kept.append(day);
    }
    record->setAutoReportDays(kept.join(u','));
    saveSettings(false);
}

void SettingsScreenState::typeReportTemplate(const QString& text)
{
    m_templateTyping = true;
    settings()->setReportTemplate(text);
    // Not through saveSettings' repair: the text is kept as typed until editing ends.
    m_context->save();
    CloudDataSyncService::pushSettings(*settings(), api());
}

void SettingsScreenState::finishReportTemplateEditing()
{
    if (!m_templateTyping)
        return;
    m_templateTyping = false;
    const std::shared_ptr<SettingsModel> record = SettingsModel::loadOrCreate(*m_context);
    if (ReportTemplateDefaults::normalized(record->reportTemplate()) != record->reportTemplate())
        saveSettings(false); // settings() repairs it
}

// --- About ---

QString SettingsScreenState::updateStatusText() const
{
    const UpdateService& service = updater();
    const auto checked = service.lastCheckedAt();
    const auto failure = service.lastCheckFailure();
    const QString when = checked ? u"마지막 확인: "_s + LocaleFormat::shortDateTime(*checked) : QString();
    // A failed check is newer than any status message: it clears on the next write of one.
    if (checked && failure)
        return when + u" · 확인하지 못했습니다: "_s + *failure;
    if (const auto message = service.statusMessage())
        return *message;
    if (!checked)
        return u"업데이트를 확인하지 않았습니다."_s;
    return service.availableUpdate() ? when : when + u" · 현재 최신 버전입니다."_s;
}

// One installation at a time is the service's: a press while one runs joins it.
void SettingsScreenState::checkForUpdate()
{
    UpdateService& service = updater();
    if (service.isChecking())
        return;
    runUpdate(&service, m_options.quit, std::nullopt);
}

void SettingsScreenState::installUpdate(const UpdateInfo& info)
{
    UpdateService& service = updater();
    // Also refused during a check, which may be about to install the same update.
    if (service.isChecking())
        return;
    runUpdate(&service, m_options.quit, info);
}

QCoro::Task<void> SettingsScreenState::runUpdate(QPointer<UpdateService> updater, std::function<void()> quit,
                                                 std::optional<UpdateInfo> info)
{
    if (!info) {
        info = co_await updater->checkForUpdate();
        if (!info || !updater)
            co_return;
        // The offer says why when not; the user may still install it.
        if (!UpdateService::installsByItself(*info))
            co_return;
    }
    const UpdateInfo chosen = *info;
    const bool handedOver = co_await updater->downloadAndInstall(chosen);
    if (!handedOver)
        co_return;
    // Queued on the application, not the screen: closing the window does not stop it.
    Scheduler::instance().singleShot(u"SettingsView.quitAfterInstall"_s, std::chrono::milliseconds(quitDelayMs),
                                     QCoreApplication::instance(), [quit] {
                                         if (quit)
                                             quit();
                                         else
                                             QCoreApplication::quit();
                                     });
}

// --- Start-up ---

void SettingsScreenState::startUp()
{
    loadGoogleOAuthClientId();
    refreshGoogleWorkspaceState();
    loadNickname();
}
