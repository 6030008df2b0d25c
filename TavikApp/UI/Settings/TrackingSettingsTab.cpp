#include "TrackingSettingsTab.h"

#include "TavikApp/State/Settings/SettingsScreenState.h"
#include "SettingsStepper.h"
#include "TavikApp/Models/SettingsModel.h"

using namespace Qt::StringLiterals;
using namespace SettingsForm;

TrackingSettingsTab::TrackingSettingsTab(SettingsScreenState& state, QWidget* parent)
    : SettingsTab(parent)
    , m_state(state)
    , m_minSession(new SettingsStepper(u"최소 세션: "_s, u"초"_s, 1, 60, 1))
    , m_idleThreshold(new SettingsStepper(u"유휴 기준: "_s, u"초"_s, 30, 900, 30))
    , m_autoUnlink(new SettingsStepper(u"유휴 후 자동 해제: "_s, u"분"_s, 5, 180, 5))
{
    connect(m_minSession, &SettingsStepper::stepped, this,
            [this](int v) { m_state.edit([v](SettingsModel& s) { s.setMinSessionSeconds(v); }, true); });
    connect(m_idleThreshold, &SettingsStepper::stepped, this,
            [this](int v) { m_state.edit([v](SettingsModel& s) { s.setIdleThresholdSeconds(v); }, true); });
    connect(m_autoUnlink, &SettingsStepper::stepped, this,
            [this](int v) { m_state.edit([v](SettingsModel& s) { s.setAutoUnlinkAfterIdleMinutes(v); }, true); });
    setSections({section({}, {m_minSession, m_idleThreshold, m_autoUnlink})});
    refresh();
}

void TrackingSettingsTab::refresh()
{
    const std::shared_ptr<SettingsModel> s = m_state.settings();
    m_minSession->setShownValue(s->minSessionSeconds());
    m_idleThreshold->setShownValue(s->idleThresholdSeconds());
    m_autoUnlink->setShownValue(s->autoUnlinkAfterIdleMinutes());
}
