#include "ExtensionSettingsTab.h"

#include "SettingsForm.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/LocaleFormat.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QLoggingCategory>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcExtensionTab, "tavik.settings.extension", QtInfoMsg)

using namespace Qt::StringLiterals;
namespace Install = ChromeExtensionInstallService;
namespace Registration = MacNativeHostRegistrationService;
using SettingsForm::column;
using SettingsForm::section;
using SettingsForm::wrapping;

namespace {

QFont captionSemibold()
{
    QFont font = Theme::caption();
    font.setWeight(QFont::DemiBold);
    return font;
}

TavikLabel* fieldLabel(const QString& text)
{
    return new TavikLabel(text, captionSemibold(), Theme::textMuted);
}

TavikLabel* valueLabel(const QString& text)
{
    auto* label = wrapping(new TavikLabel(text, Theme::monoSmall(), Theme::text));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QWidget* symbolRow(const QString& symbol, const AdaptiveColor& color, TavikLabel* text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Space::xs));
    layout->addWidget(new TavikSymbolView(symbol, Theme::caption().pixelSize(), color));
    layout->addWidget(text, 1);
    return row;
}

} // namespace

ExtensionSettingsTab::ExtensionSettingsTab(AppState* appState, QWidget* parent)
    : QScrollArea(parent)
    , m_appState(appState)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(int(Theme::Space::screen), int(Theme::Space::screen), int(Theme::Space::screen),
                               int(Theme::Space::screen));
    layout->setSpacing(int(Theme::Space::roomyScreen));
    layout->addWidget(introSection());
    layout->addWidget(installSection());
    layout->addWidget(nativeMessagingSection());
    layout->addStretch(1);
    setWidget(content);
    bind();
    if (m_appState)
        connect(&m_appState->intake(), &EventIntakeController::extensionReloadChanged, this,
                &ExtensionSettingsTab::bindReload);
    bindReload();
}

ExtensionSettingsTab::~ExtensionSettingsTab() = default;

QWidget* ExtensionSettingsTab::introSection()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Space::xl));
    layout->addWidget(new TavikMascotImageView(72), 0, Qt::AlignVCenter);
    layout->addWidget(
        column({new TavikLabel(u"확장 프로그램"_s, Theme::heading(), Theme::text),
                wrapping(new TavikLabel(u"Chrome Extension 설치와 Native Messaging 연결 상태를 확인하고, 필요한 경우 "
                                        u"확장 프로그램을 새로고침합니다."_s,
                                        Theme::caption(), Theme::textMuted))},
               Theme::Space::xs),
        1, Qt::AlignVCenter);
    return section({}, {row});
}

QWidget* ExtensionSettingsTab::installSection()
{
    m_installBadge = tavikBadge(m_fields.chromeExtensionInstallStatus, Theme::berry);
    m_guide = wrapping(new TavikLabel(m_fields.chromeExtensionInstallGuideText, Theme::caption(), Theme::text));
    auto* badgeLine = new QWidget;
    auto* badgeLayout = new QHBoxLayout(badgeLine);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(m_installBadge);
    badgeLayout->addStretch(1);
    m_nextAction = new TavikPillButton(m_fields.chromeExtensionNextActionText, Theme::Tone::primary);
    connect(m_nextAction, &QPushButton::clicked, this, &ExtensionSettingsTab::openChromeInstallHelper);

    auto* summaryTop = new QWidget;
    auto* topLayout = new QHBoxLayout(summaryTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(int(Theme::Space::section));
    topLayout->addWidget(column({fieldLabel(u"Chrome Extension 설치 상태"_s), badgeLine, m_guide}, Theme::Space::sm), 1,
                         Qt::AlignTop);
    topLayout->addWidget(m_nextAction, 0, Qt::AlignTop);

    m_directory = valueLabel(m_fields.chromeExtensionDirectory);
    auto* openFolder = new TavikPillButton(u"폴더 열기"_s, Theme::Tone::secondary);
    openFolder->setSystemImage(u"folder.fill"_s);
    connect(openFolder, &QPushButton::clicked, this, &ExtensionSettingsTab::openChromeExtensionFolder);
    auto* check = new TavikPillButton(u"완료 확인"_s, Theme::Tone::quiet);
    check->setSystemImage(u"checkmark.circle.fill"_s);
    connect(check, &QPushButton::clicked, this, &ExtensionSettingsTab::checkChromeExtensionInstall);
    auto* folderButtons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(folderButtons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->addWidget(openFolder);
    buttonsLayout->addWidget(check);
    buttonsLayout->addStretch(1);
    auto* folderBlock =
        tavikInsetSurface(column({fieldLabel(u"설치 폴더"_s), m_directory, folderButtons}, Theme::Space::sm),
                          TavikInsetSurface::defaultPadding, Theme::lagoon.opacity(0.13));
    m_openingHelp = wrapping(new TavikLabel(QString(), Theme::caption(), Theme::warning));
    m_openingHelp->setTextInteractionFlags(Qt::TextSelectableByMouse); // the folder's path, to copy
    m_openingHelp->hide();
    auto* summary = column({summaryTop, folderBlock, m_openingHelp}, Theme::Space::section);

    m_stepsToggle = new QToolButton;
    m_stepsToggle->setText(u"로컬에서 로드 (개발자 모드)"_s);
    m_stepsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_stepsToggle->setAutoRaise(true);
    m_stepsToggle->setCheckable(true);
    m_stepsBody = new QWidget;
    auto* stepsLayout = new QVBoxLayout(m_stepsBody);
    stepsLayout->setContentsMargins(0, int(Theme::Space::xs), 0, 0);
    stepsLayout->setSpacing(int(Theme::Space::sm));
    for (qsizetype i = 0; i < ExtensionTabFields::chromeExtensionLocalLoadSteps.size(); ++i) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(int(Theme::Space::sm));
        auto* number = fieldLabel(QString::number(i + 1) + u'.');
        number->setFixedWidth(18);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        rowLayout->addWidget(number, 0, Qt::AlignTop);
        rowLayout->addWidget(wrapping(new TavikLabel(ExtensionTabFields::chromeExtensionLocalLoadSteps.at(i),
                                                     Theme::caption(), Theme::text)),
                             1);
        stepsLayout->addWidget(row);
    }
    connect(m_stepsToggle, &QToolButton::toggled, this, &ExtensionSettingsTab::setLoadStepsShown);
    auto* steps = column({m_stepsToggle, m_stepsBody}, 0);

    m_extensionId = valueLabel(m_fields.chromeExtensionId);
    m_extensionId->setWordWrap(false);
    auto* idBlock = column({fieldLabel(u"Extension ID"_s), m_extensionId}, Theme::Space::sm);
    return section(u"설치"_s, {summary, steps, idBlock});
}

QWidget* ExtensionSettingsTab::nativeMessagingSection()
{
    auto* connectionRow = new QWidget;
    auto* connectionLayout = new QHBoxLayout(connectionRow);
    connectionLayout->setContentsMargins(0, 0, 0, 0);
    connectionLayout->addWidget(new TavikLabel(u"연결 상태"_s, Theme::body(), Theme::text));
    connectionLayout->addStretch(1);
    m_connectionBadge = tavikBadge(m_fields.nativeMessagingConnectionStatus, Theme::berry);
    connectionLayout->addWidget(m_connectionBadge);

    m_nativeStatus = wrapping(new TavikLabel(m_fields.nativeMessagingStatus, Theme::caption(), Theme::textMuted));
    m_manifestPath = valueLabel(m_fields.nativeMessagingManifestPath);
    m_hostPath = valueLabel(m_fields.nativeMessagingHostPath);
    auto* paths = tavikInsetSurface(
        column({fieldLabel(u"Manifest"_s), m_manifestPath, fieldLabel(u"Host"_s), m_hostPath}, Theme::Space::sm),
        TavikInsetSurface::defaultPadding, Theme::leaf.opacity(0.12));

    m_register = new TavikPillButton(u"Native Host 등록"_s, Theme::Tone::secondary);
    m_register->setSystemImage(u"terminal.fill"_s);
    connect(m_register, &QPushButton::clicked, this, &ExtensionSettingsTab::registerNativeMessagingHost);
    auto* verify = new TavikPillButton(u"등록 확인"_s, Theme::Tone::quiet);
    verify->setSystemImage(u"checkmark.circle.fill"_s);
    connect(verify, &QPushButton::clicked, this, [this] { refreshNativeMessagingState(); });
    m_reload = new TavikPillButton(u"확장 프로그램 새로고침"_s, Theme::Tone::quiet);
    m_reload->setSystemImage(u"arrow.clockwise.circle.fill"_s);
    connect(m_reload, &QPushButton::clicked, this, [this] {
        if (m_appState)
            m_appState->intake().requestChromeExtensionReload();
    });
    auto* actions = new QWidget;
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->addWidget(m_register);
    actionsLayout->addWidget(verify);
    actionsLayout->addWidget(m_reload);
    actionsLayout->addStretch(1);

    m_lastReloadText = wrapping(new TavikLabel({}, Theme::caption(), Theme::success));
    m_lastReloadRow = symbolRow(u"checkmark.circle.fill"_s, Theme::success, m_lastReloadText);
    m_reloadErrorText = wrapping(new TavikLabel({}, Theme::caption(), Theme::danger));
    m_reloadErrorRow = symbolRow(u"exclamationmark.triangle.fill"_s, Theme::danger, m_reloadErrorText);
    return section(u"Native Messaging"_s,
                   {connectionRow, m_nativeStatus, paths, actions, m_lastReloadRow, m_reloadErrorRow});
}

bool ExtensionSettingsTab::isPositiveStatus(const QString& text)
{
    return text == u"설치됨"_s || text == u"연결됨"_s;
}

QString ExtensionSettingsTab::reloadTimeText(const QDateTime& moment)
{
    // The short style with seconds ("오후 3:04:05").
    const QLocale locale = LocaleFormat::korean();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's'))
        format.replace(u"mm"_s, u"mm:ss"_s);
    return locale.toString(moment.toLocalTime().time(), format);
}

void ExtensionSettingsTab::setLoadStepsShown(bool shown)
{
    m_fields.showLocalExtensionLoadSteps = shown;
    m_stepsBody->setVisible(shown);
    m_stepsToggle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
}

void ExtensionSettingsTab::bind()
{
    const ExtensionTabFields& f = m_fields;
    m_installBadge->setText(f.chromeExtensionInstallStatus);
    m_installBadge->setColor(isPositiveStatus(f.chromeExtensionInstallStatus) ? Theme::success : Theme::berry);
    m_guide->setText(f.chromeExtensionInstallGuideText);
    m_nextAction->setText(f.chromeExtensionNextActionText);
    m_directory->setText(f.chromeExtensionDirectory);
    m_extensionId->setText(f.chromeExtensionId);
    m_connectionBadge->setText(f.nativeMessagingConnectionStatus);
    m_connectionBadge->setColor(isPositiveStatus(f.nativeMessagingConnectionStatus) ? Theme::success : Theme::berry);
    m_nativeStatus->setText(f.nativeMessagingStatus);
    m_manifestPath->setText(f.nativeMessagingManifestPath);
    m_hostPath->setText(f.nativeMessagingHostPath);
    m_register->setEnabled(f.nativeMessagingCanRegister);
    if (m_stepsToggle->isChecked() != f.showLocalExtensionLoadSteps)
        m_stepsToggle->setChecked(f.showLocalExtensionLoadSteps);
    else
        setLoadStepsShown(f.showLocalExtensionLoadSteps);
    Q_EMIT fieldsChanged();
}

void ExtensionSettingsTab::bindReload()
{
    const auto at = m_appState ? m_appState->intake().lastExtensionReloadAt() : std::nullopt;
    const auto error = m_appState ? m_appState->intake().extensionReloadError() : std::nullopt;
    m_lastReloadRow->setVisible(at.has_value());
    if (at)
        m_lastReloadText->setText(u"마지막 요청: "_s + reloadTimeText(*at));
    m_reloadErrorRow->setVisible(error.has_value());
    if (error)
        m_reloadErrorText->setText(*error);
}

void ExtensionSettingsTab::refreshChromeExtensionState()
{
    refreshChromeExtensionState(Install::state());
}

void ExtensionSettingsTab::refreshChromeExtensionState(const ChromeExtensionInstallState& s)
{
    m_fields.applyInstall(s, Install::setupState());
    refreshNativeMessagingState(s);
}

void ExtensionSettingsTab::refreshNativeMessagingState(const std::optional<ChromeExtensionInstallState>& extensionState)
{
    const ChromeExtensionInstallState s = extensionState ? *extensionState : Install::state();
    m_fields.applyNativeMessaging(Install::setupState(), Registration::state(s.extensionId));
    bind();
}

void ExtensionSettingsTab::openChromeInstallHelper()
{
    const ChromeExtensionInstallState s = Install::state();
    m_openingHelp->hide();
    const QPointer<ExtensionSettingsTab> self(this);
    Install::openInstallTargets(s, [self](const Install::InstallOpening& opening) {
        if (self)
            self->showOpening(opening);
    });
    refreshChromeExtensionState(s);
    // One monitor at a time: a press while one runs gives it its full count again.
    m_monitorChecksLeft = monitorChecks;
    if (!m_monitorRunning)
        monitorChromeExtensionInstall(this);
}

QCoro::Task<void> ExtensionSettingsTab::monitorChromeExtensionInstall(QPointer<ExtensionSettingsTab> tab)
{
    tab->m_monitorRunning = true;
    while (tab && tab->m_monitorChecksLeft > 0) {
        --tab->m_monitorChecksLeft;
        const ChromeExtensionInstallState s = Install::state();
        tab->refreshChromeExtensionState(s);
        if (s.isInstalled) {
            co_await autoInstallNativeHostIfPossible(tab, s);
            break;
        }
        if (!co_await Scheduler::delay(u"ExtensionSettingsTab.monitor"_s, std::chrono::seconds(2), tab))
            co_return; // the tab is gone
    }
    if (tab) {
        tab->m_monitorRunning = false;
        Q_EMIT tab->monitorFinished();
    }
}

QCoro::Task<void> ExtensionSettingsTab::autoInstallNativeHostIfPossible(
    QPointer<ExtensionSettingsTab> tab, std::optional<ChromeExtensionInstallState> given)
{
    const ChromeExtensionInstallState s = given ? *given : Install::state();
    if (!tab || !s.isInstalled || s.extensionId.isEmpty())
        co_return;
    tab->m_fields.isSetupBusy = true;
    tab->m_fields.setupStatusMessage = u"Native Messaging을 자동 설정하는 중입니다."_s;
    QString message;
    try {
        const ChromeNativeHostInstallResult result = co_await Install::installNativeHost(s.extensionId);
        message = result.message();
    } catch (const DescribedError& error) {
        message = u"Native Messaging 자동 설정 실패: "_s + error.description();
    } catch (const std::exception& error) {
        message = u"Native Messaging 자동 설정 실패: "_s + QString::fromLocal8Bit(error.what());
    }
    if (!tab)
        co_return;
    tab->m_fields.setupStatusMessage = message;
    tab->m_fields.isSetupBusy = false;
    tab->refreshChromeExtensionState();
}

void ExtensionSettingsTab::openChromeExtensionFolder()
{
    const ChromeExtensionInstallState s = Install::state();
    refreshChromeExtensionState(s);
    m_openingHelp->hide();
    const QPointer<ExtensionSettingsTab> self(this);
    Install::openExtensionDirectory(s.extensionDirectory, [self](const Install::InstallOpening& opening) {
        if (self)
            self->showOpening(opening);
    });
}

void ExtensionSettingsTab::showOpening(const Install::InstallOpening& opening)
{
    const QString text = Install::manualOpeningText(opening);
    m_openingHelp->setText(text);
    m_openingHelp->setVisible(!text.isEmpty());
}

void ExtensionSettingsTab::checkChromeExtensionInstall()
{
    runCompletionCheck(this);
}

QCoro::Task<void> ExtensionSettingsTab::runCompletionCheck(QPointer<ExtensionSettingsTab> tab)
{
    tab->m_fields.isSetupBusy = true;
    tab->m_fields.setupStatusMessage = u"Chrome 확장 설치와 앱 연결을 확인하는 중입니다."_s;
    const ChromeExtensionSetupState u = co_await Install::tryCompleteSetup();
    if (!tab)
        co_return;
    tab->refreshChromeExtensionState();
    if (u.isFullyConnected)
        tab->m_fields.setupStatusMessage = u"Chrome 확장 설치와 앱 연결이 모두 확인됐습니다."_s;
    else if (u.isExtensionInstalled)
        tab->m_fields.setupStatusMessage =
            u"확장은 설치됐지만 연결이 반영되지 않았습니다. Chrome 확장 새로고침(↻) 후 다시 확인해 주세요."_s;
    else
        tab->m_fields.setupStatusMessage = u"아직 Chrome 확장 설치가 확인되지 않았습니다."_s;
    tab->m_fields.isSetupBusy = false;
    if (!u.isFullyConnected && u.isExtensionInstalled)
        Install::openChromeExtensionsPage();
}

void ExtensionSettingsTab::registerNativeMessagingHost()
{
    const ChromeExtensionInstallState s = Install::state();
    refreshChromeExtensionState(s);
    try {
        m_fields.applyRegistration(Registration::registerHost(s.extensionId));
    } catch (const DescribedError& error) {
        refreshNativeMessagingState(s);
        m_fields.nativeMessagingConnectionStatus = u"등록 실패"_s;
        m_fields.nativeMessagingStatus = error.description();
        qCInfo(lcExtensionTab) << "registration failed";
    }
    bind();
}
