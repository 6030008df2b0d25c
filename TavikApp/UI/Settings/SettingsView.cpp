#include "SettingsView.h"

#include "AboutSettingsTab.h"
#include "AccountSettingsTab.h"
#include "ExtensionSettingsTab.h"
#include "GeneralSettingsTab.h"
#include "PrivacySettingsTab.h"
#include "ReportSettingsTab.h"
#include "SpeechSettingsTab.h"
#include "TrackingSettingsTab.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SettingsView::SettingsView(AppState& appState, RecordContext& context, SettingsScreenState::Options options,
                           QWidget* parent)
    : QWidget(parent)
    , m_state(new SettingsScreenState(appState, context, std::move(options), this))
    , m_tabs(new QTabWidget)
    , m_general(new GeneralSettingsTab(*m_state))
    , m_extension(new ExtensionSettingsTab(&appState))
    , m_speech(new SpeechSettingsTab(*m_state))
    , m_tracking(new TrackingSettingsTab(*m_state))
    , m_privacy(new PrivacySettingsTab(*m_state))
    , m_report(new ReportSettingsTab(*m_state))
    , m_account(new AccountSettingsTab(*m_state))
    , m_about(new AboutSettingsTab(*m_state))
{
    setWindowTitle(u"설정"_s);
    setMinimumSize(minimumScreenSize);
    const auto add = [this](QWidget* tab, const QString& label, const QString& symbol) {
        m_tabs->addTab(tab, TavikSymbols::icon(symbol, Theme::leafDeep), label);
    };
    add(m_general, u"일반"_s, u"leaf.fill"_s);
    add(m_extension, ExtensionSettingsTab::tabTitle(), ExtensionSettingsTab::tabSymbol());
    add(m_speech, u"음성인식"_s, u"waveform.and.mic"_s);
    add(m_tracking, u"추적"_s, u"figure.walk"_s);
    add(m_privacy, u"개인정보"_s, u"lock.shield.fill"_s);
    add(m_report, u"보고"_s, u"doc.text.fill"_s);
    add(m_account, u"계정"_s, u"person.crop.circle.fill"_s);
    add(m_about, u"정보"_s, u"info.circle.fill"_s);
    m_tabs->setCurrentIndex(0);
    m_formTabs = {m_general, m_speech, m_tracking, m_privacy, m_report, m_account, m_about};

    auto* wallpaper = new TavikWallpaper(TavikWallpaper::Density::quiet);
    auto* inner = new QVBoxLayout(wallpaper);
    const int padding = int(Theme::Layout::screenPadding);
    inner->setContentsMargins(padding, padding, padding, padding);
    inner->addWidget(m_tabs);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wallpaper);

    connect(m_state, &SettingsScreenState::recordChanged, this, &SettingsView::refreshTabs);
    connect(m_state, &SettingsScreenState::screenChanged, this, &SettingsView::refreshTabs);
    connect(&UserDefaultsChanges::shared(), &UserDefaultsChanges::changed, this, &SettingsView::refreshTabs);
}

SettingsView::~SettingsView() = default;

void SettingsView::refreshTabs()
{
    for (SettingsTab* tab : std::as_const(m_formTabs))
        tab->refresh();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_extension->refreshChromeExtensionState();
    m_state->startUp();
}
