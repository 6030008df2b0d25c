// The extension's reload command: the host command file and the install's sentinel.
#include "EventIntakeController.h"

#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/Json.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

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
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QSaveFile file(path);
    bool written = false;
    if (file.open(QIODevice::WriteOnly)) {
        // The temporary file carries the mode into the rename. A refused
        // mode change (a file system without modes) does not fail the
        // request; the written file is tried once more.
        const bool moded = file.setPermissions(ownerOnly);
        written = file.write(QJsonDocument(command).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
        if (written && !moded)
            QFile::setPermissions(path, ownerOnly);
    }
    if (written) {
        m_lastExtensionReloadAt = now;
        m_extensionReloadError.reset();
        Q_EMIT extensionReloadChanged();
        VQLog::write(u"requested chrome extension reload via "_s + path);
        return;
    }
    m_extensionReloadError = extensionReloadFailedMessage;
    Q_EMIT extensionReloadChanged();
    VQLog::write(u"requestChromeExtensionReload failed: "_s + file.errorString());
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
