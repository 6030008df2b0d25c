// The extension's reload command: the host command file and the install's sentinel.
#include "EventIntakeController.h"

#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/AtomicFile.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/Json.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

const QString EventIntakeController::extensionReloadFailedMessage =
    u"확장 프로그램 새로고침을 요청하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;

QString EventIntakeController::commandPath()
{
    return SupportFolder::filePath(commandFileName);
}

QString EventIntakeController::pendingExtensionReloadPath()
{
    return SupportFolder::filePath(pendingExtensionReloadFileName);
}

void EventIntakeController::requestChromeExtensionReload()
{
    const QDateTime now = Clock::now();
    const QString path = commandPath();
    QJsonObject command;
    Json::put(command, "type"_L1, u"reload"_s);
    Json::put(command, "requestedAt"_L1, IsoDate::formatWholeSeconds(now));
    const QString why = path.isEmpty()
        ? u"no support folder"_s
        : AtomicFile::replace(path, QJsonDocument(command).toJson(QJsonDocument::Compact));
    if (why.isEmpty()) {
        m_lastExtensionReloadAt = now;
        m_extensionReloadError.reset();
        Q_EMIT extensionReloadChanged();
        VQLog::write(u"requested chrome extension reload via "_s + path);
        return;
    }
    m_extensionReloadError = extensionReloadFailedMessage;
    Q_EMIT extensionReloadChanged();
    VQLog::write(u"requestChromeExtensionReload failed: "_s + why);
}

void EventIntakeController::scheduleExtensionReloadSentinel()
{
    Scheduler::instance().singleShot(u"AppState.extensionReloadSentinel"_s, 5s, this,
                                     [this] { consumePendingExtensionReload(); });
}

void EventIntakeController::consumePendingExtensionReload()
{
    const QString sentinel = pendingExtensionReloadPath();
    if (!QFile::exists(sentinel))
        return;
    VQLog::write(u"install sentinel present → auto-reloading Chrome extension"_s);
    requestChromeExtensionReload();
    QFile::remove(sentinel);
}
