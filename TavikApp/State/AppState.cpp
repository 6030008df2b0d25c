#include "AppState.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/VQLog.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcState, "tavik.state", QtInfoMsg)

const QString AppState::extensionReloadFailedMessage =
    u"확장 프로그램 새로고침을 요청하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;

AppState::AppState(QObject* parent)
    : QObject(parent)
    , m_tracker(AppSettings::defaults())
    , m_activeTask(ActiveTaskContext{}, [this] { return m_tracker.settings(); })
{
}

AppState::~AppState() = default;

void AppState::attach(RecordStore& store)
{
    m_context = std::make_unique<RecordContext>(store);
}

void AppState::start()
{
    if (m_started)
        return;
    m_started = true;
    qCDebug(lcState) << "started" << (m_context ? "with" : "without") << "a record context";
}

void AppState::stop()
{
    stopMeetingRecordingAtShutdown();
    if (const std::optional<ActivitySession> open = m_tracker.flush(Clock::now()))
        saveActivitySession(*open);
    m_started = false;
    qCDebug(lcState) << "stopped";
}

void AppState::saveActivitySession(const ActivitySession& session)
{
    if (!m_context)
        return;
    m_context->insert(ActivitySessionModel::make(session));
    QString error;
    if (!m_context->save(&error))
        VQLog::write(u"AppState: saving the last activity session failed: "_s + error);
}

double AppState::secondsToday(const QUuid& taskId, const QDateTime& now) const
{
    if (!m_context)
        return 0;
    const FetchDescriptor today{
        Where::allOf({Where::eq(u"taskId"_s, taskId), Where::ge(u"startTime"_s, WorkDay::start(now))}), {}};
    return ActivitySessionModel::mergedSeconds(m_context->fetch<ActivitySessionModel>(today));
}

void AppState::setActiveTask(const std::optional<QUuid>& taskId)
{
    if (!taskId) {
        m_activeTask.stop();
        m_activeTaskId.reset();
        Q_EMIT activeTaskIdChanged();
        m_activeTaskStartedAt.reset();
        Q_EMIT activeTaskStartedAtChanged();
        m_activeTaskPriorSecondsToday = 0;
        Q_EMIT activeTaskPriorSecondsTodayChanged();
        UserDefaults::remove(activeTaskIdKey);
        UserDefaults::remove(activeTaskStartedAtKey);
        return;
    }
    const QDateTime now = Clock::now();
    m_activeTask.start(*taskId, now);
    const QDateTime startedAt = m_activeTask.context().startedAt.value_or(now);
    m_activeTaskId = taskId;
    Q_EMIT activeTaskIdChanged();
    m_activeTaskStartedAt = startedAt;
    Q_EMIT activeTaskStartedAtChanged();
    m_activeTaskPriorSecondsToday = secondsToday(*taskId, now);
    Q_EMIT activeTaskPriorSecondsTodayChanged();
    UserDefaults::setString(activeTaskIdKey, UuidText::format(*taskId));
    UserDefaults::setString(activeTaskStartedAtKey,
                            QString::number(double(startedAt.toMSecsSinceEpoch()) / 1000, 'f', 3));
}

void AppState::requestChromeExtensionReload()
{
    const QDateTime now = Clock::now();
    QString why;
    const QString path = SupportFolder::filePath(commandFileName, &why);
    QString failure = why;
    if (!path.isEmpty()) {
        QJsonObject command;
        Json::put(command, "type"_L1, u"reload"_s);
        Json::put(command, "requestedAt"_L1, IsoDate::formatWholeSeconds(now));
        QSaveFile file(path);
        // The temporary file carries the mode into the rename.
        if (file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            && file.write(QJsonDocument(command).toJson(QJsonDocument::Compact)) >= 0 && file.commit()) {
            m_lastExtensionReloadAt = now;
            m_extensionReloadError.reset();
            Q_EMIT extensionReloadChanged();
            VQLog::write(u"requested chrome extension reload via "_s + path);
            return;
        }
        failure = file.errorString();
    }
    m_extensionReloadError = extensionReloadFailedMessage;
    Q_EMIT extensionReloadChanged();
    VQLog::write(u"requestChromeExtensionReload failed: "_s + failure);
}
