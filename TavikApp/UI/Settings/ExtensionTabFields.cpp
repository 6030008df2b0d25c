#include "ExtensionTabFields.h"

using namespace Qt::StringLiterals;

const QStringList ExtensionTabFields::chromeExtensionLocalLoadSteps = {
    u"설치 도우미 시작 버튼을 누릅니다."_s,
    u"Chrome 우측 상단의 개발자 모드를 켭니다."_s,
    u"\"압축해제된 확장 프로그램을 로드\"를 누릅니다."_s,
    u"열린 설치 폴더를 선택한 뒤 완료 확인을 누릅니다. Native Messaging은 앱이 자동 설정합니다."_s,
};

void ExtensionTabFields::applyInstall(const ChromeExtensionInstallState& s, const ChromeExtensionSetupState& u)
{
    chromeExtensionInstallStatus = s.statusText;
    chromeExtensionDirectory = s.extensionDirectory.isEmpty() ? u"폴더를 찾지 못했습니다."_s : s.extensionDirectory;
    chromeExtensionId = s.isInstalled && !s.extensionId.isEmpty() ? s.extensionId : u"설치 후 자동 감지됩니다."_s;
    nativeHostStatusText = s.nativeHostStatusText;
    if (u.isFullyConnected)
        chromeExtensionInstallGuideText = u"Chrome 확장 설치와 앱 연결이 모두 확인됐습니다."_s;
    else if (u.isExtensionInstalled)
        chromeExtensionInstallGuideText =
            u"확장은 설치됐지만 앱과 연결되지 않았습니다. 확장 새로고침 후 완료 확인을 눌러 주세요."_s;
    else if (s.extensionDirectory.isEmpty())
        chromeExtensionInstallGuideText =
            u"Chrome 확장 폴더가 없습니다. scripts/install로 다시 설치하거나 앱을 재시작해 주세요."_s;
    else
        chromeExtensionInstallGuideText = u"설치 도우미가 Chrome 확장 관리 화면과 설치 폴더를 엽니다. Chrome에서는 "
                                          u"개발자 모드를 켠 뒤 열린 설치 폴더를 선택해 주세요."_s;
    chromeExtensionNextActionText = u.isFullyConnected ? u"설치 화면 다시 열기"_s : u"설치 도우미 시작"_s;
}

void ExtensionTabFields::applyNativeMessaging(const ChromeExtensionSetupState& u,
                                              const MacNativeHostRegistrationState& r)
{
    applyRegistration(r);
    if (u.isNativeHostAuthorized) {
        nativeMessagingConnectionStatus = u"연결됨"_s;
        nativeMessagingStatus = u"Native Messaging 연결됨"_s;
    }
}

void ExtensionTabFields::applyRegistration(const MacNativeHostRegistrationState& r)
{
    nativeMessagingConnectionStatus = r.connectionStatus;
    nativeMessagingStatus = r.statusText;
    nativeMessagingManifestPath = r.manifestPath.value_or(u"매니페스트 없음"_s);
    nativeMessagingHostPath = r.hostPath.value_or(u"호스트 실행 파일 없음"_s);
    nativeMessagingCanRegister = r.canRegister;
}
