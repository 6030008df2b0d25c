#include "AboutSettingsTab.h"

#include "TavikApp/State/Settings/SettingsScreenState.h"
#include "TavikApp/Services/Api/BackendEndpoint.h"
#include "TavikApp/Services/Update/UpdatePreferences.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QCheckBox>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using namespace SettingsForm;

namespace {

TavikLabel* selectable(TavikLabel* label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

AboutSettingsTab::AboutSettingsTab(SettingsScreenState& state, QWidget* parent)
    : SettingsTab(parent)
    , m_state(state)
    , m_autoUpdate(new QCheckBox(u"자동 업데이트"_s))
    , m_check(new TavikPillButton(u"업데이트 확인"_s, Theme::Tone::primary))
    , m_version(new TavikLabel({}, Theme::body(), Theme::text))
    , m_badge(tavikBadge(u"업데이트 가능"_s, Theme::success))
    , m_notes(caption({}))
    , m_startFailed(caption(startFailedText))
    , m_install(new TavikPillButton(u"지금 설치"_s, Theme::Tone::secondary))
    , m_status(caption({}))
    , m_dataLocation(selectable(new TavikLabel(SupportFolder::shownLocation(), Theme::monoSmall(), Theme::text)))
{
    const QString version = u"v"_s + UpdateService::currentVersion();
    auto* app =
        row({new HangingTavikView(72),
             column({new TavikLabel(u"모르반 앱"_s, Theme::title(), Theme::text),
                     new TavikLabel(u"클라우드 DB 기반 업무 기록 + 커뮤니티 기능"_s, Theme::body(), Theme::textMuted),
                     new TavikLabel(version, Theme::caption(), Theme::textMuted)},
                    Theme::Space::xs),
             nullptr},
            Theme::Space::xl);


    m_autoUpdate->setEnabled(false);
    m_check->setSystemImage(u"arrow.up.circle.fill"_s);
    connect(m_check, &QPushButton::clicked, this, [this] { m_state.checkForUpdate(); });
    connect(m_install, &QPushButton::clicked, this, [this] {
        if (const auto update = m_state.updater().availableUpdate())
            m_state.installUpdate(*update);
    });
    QFont semibold = Theme::body();
    semibold.setWeight(QFont::DemiBold);
    m_version->setFont(semibold);
    m_startFailed->setColor(Theme::danger);
    m_available = column(
        {row({m_version, nullptr, m_badge}, Theme::Space::md), m_startFailed, m_notes, row({m_install, nullptr}, 0)},
        Theme::Space::sm);

    setSections({
        section(u"모르반 앱"_s, {app}),
        section(u"저장소 모드"_s,
                {wrapping(new TavikLabel(u"업무 데이터는 Cloud DB에 저장되고 이 컴퓨터의 로컬 저장소에도 보관됩니다."_s,
                                         Theme::body(), Theme::text)),
                 caption(u"할 일, 오늘 활동, 메모, 출퇴근, 설정은 로그인 계정 기준 Cloud Run API로 동기화됩니다."_s),
                 new TavikLabel(u"API endpoint:"_s, Theme::caption(), Theme::textMuted),
                 selectable(
                     new TavikLabel(BackendEndpoint::defaultBaseURL().toString(), Theme::monoSmall(), Theme::text))}),
        section(u"앱 업데이트"_s,
                {row({new TavikLabel(u"현재 버전"_s, Theme::body(), Theme::text), nullptr,
                      new TavikLabel(version, Theme::monoSmall(), Theme::text)},
                     Theme::Space::md),
                 m_autoUpdate,
                 caption(u"새 버전이 발견되면 설정 값과 관계없이 다운로드와 무결성 검증 후 가능한 경우 자동으로 교체 "
                         u"설치합니다. 권한이 필요한 위치에서는 설치 파일을 엽니다."_s),
                 row({m_check, nullptr}, 0), m_available, m_status}),
        section(u"경로"_s,
                {new TavikLabel(u"Data location:"_s, Theme::caption(), Theme::textMuted),
                 m_dataLocation,
                 new TavikLabel(u"진단 로그:"_s, Theme::caption(), Theme::textMuted),
                 new TavikLabel(u"서버 app_logs 에 자동 전송됩니다."_s, Theme::monoSmall(), Theme::text)}),
    });
    refresh();
}

void AboutSettingsTab::refresh()
{
    const UpdateService& updater = m_state.updater();
    {
        const QSignalBlocker blocker(m_autoUpdate);
        m_autoUpdate->setChecked(UpdatePreferences::autoInstallUpdates());
    }
    const bool checking = updater.isChecking();
    const bool installing = updater.isInstalling();
    m_check->setText(checking ? u"확인 중…"_s : u"업데이트 확인"_s);
    m_check->setSystemImage(checking ? u"ellipsis"_s : u"arrow.up.circle.fill"_s);
    m_check->setEnabled(!checking && !installing);
    const std::optional<UpdateInfo> update = updater.availableUpdate();
    m_available->setVisible(update.has_value());
    if (update) {
        m_version->setText(u"새 버전 v"_s + update->version);
        m_notes->setText(update->releaseNotes);
        m_notes->setVisible(!update->releaseNotes.isEmpty());
    }
    // Read from the disk once per offer, not at each percentage. A version
    // that failed at its start is not available: its line says why.
    if (update != m_shownUpdate) {
        m_shownUpdate = update;
        const bool failed = update && UpdateService::failedToStart(*update);
        m_startFailed->setVisible(failed);
        m_badge->setVisible(!failed);
    }
    m_install->setText(installing ? u"설치 중… "_s + QString::number(updater.downloadProgress()) + u'%'
                                  : u"지금 설치"_s);
    m_install->setSystemImage(installing ? u"arrow.down.circle"_s : u"square.and.arrow.down.fill"_s);
    // Off during a check too, which may be about to install the same update.
    m_install->setEnabled(!installing && !checking);
    m_status->setText(m_state.updateStatusText());
}
