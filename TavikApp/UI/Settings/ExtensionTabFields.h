#pragma once

#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"
#include "TavikApp/Services/Bridge/MacNativeHostRegistrationService.h"

#include <QString>
#include <QStringList>

// What the extension tab shows, with the values it starts with, and the
// mappings from the installer's and the registration's states onto it.
// No widgets: the tab binds these.
struct ExtensionTabFields
{
    QString chromeExtensionInstallStatus = QStringLiteral("미설치");
    QString chromeExtensionDirectory = QStringLiteral("폴더를 찾지 못했습니다.");
    QString chromeExtensionId = QStringLiteral("미설치");
    QString chromeExtensionInstallGuideText = QStringLiteral(
        "Chrome 보안 정책상 마지막 로드는 직접 선택해야 합니다. 설치 도우미가 Chrome 화면과 설치 폴더를 준비하고, "
        "확장 ID가 감지되면 Native Messaging은 자동 설정합니다.");
    QString chromeExtensionNextActionText = QStringLiteral("설치 도우미 시작");
    QString nativeMessagingConnectionStatus = QStringLiteral("미등록");
    QString nativeMessagingStatus = QStringLiteral("Native Messaging 매니페스트가 등록되지 않았습니다.");
    QString nativeMessagingManifestPath = QStringLiteral("매니페스트 없음");
    QString nativeMessagingHostPath = QStringLiteral("호스트 실행 파일 없음");
    bool nativeMessagingCanRegister = false;
    bool showLocalExtensionLoadSteps = true;
    // Kept for the setup's own messages; no row shows them.
    QString nativeHostStatusText = QStringLiteral("확장 설치 후 자동 설정됩니다.");
    std::optional<QString> setupStatusMessage;
    bool isSetupBusy = false;

    static const QStringList chromeExtensionLocalLoadSteps;

    // The install fields from an install state and the setup state read after it.
    void applyInstall(const ChromeExtensionInstallState& s, const ChromeExtensionSetupState& u);
    // The native-messaging fields, the setup's authorisation first.
    void applyNativeMessaging(const ChromeExtensionSetupState& u, const MacNativeHostRegistrationState& r);
    // The native-messaging fields straight from a registration's answer.
    void applyRegistration(const MacNativeHostRegistrationState& r);

    bool operator==(const ExtensionTabFields&) const = default;
};
