#include "GeneralSettingsTab.h"

#include "TavikApp/State/Settings/SettingsScreenState.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSegmentedControl.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/ThemeMode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using namespace SettingsForm;

namespace {

void setText(QLineEdit* field, const QString& text)
{
    // Equal text is left alone, so the cursor of the field being typed in stays.
    if (field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

void setChecked(QCheckBox* box, bool checked)
{
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

} // namespace

GeneralSettingsTab::GeneralSettingsTab(SettingsScreenState& state, QWidget* parent)
    : SettingsTab(parent)
    , m_state(state)
{
    auto* intro = row({new SleepingTavikView(64),
                       wrapping(new TavikLabel(u"모르반 앱이 조용히 기록하고 필요할 때만 도와줍니다."_s, Theme::body(),
                                               Theme::textMuted))},
                      Theme::Space::xl);

    QStringList labels;
    for (ThemeMode mode : ThemeModes::allCases())
        labels.append(ThemeModes::label(mode));
    auto* picker = new TavikSegmentedControl(labels);
    picker->setAccessibleName(u"테마"_s);
    picker->setFixedWidth(260);
    m_theme = picker->group();
    m_theme->setExclusive(false); // a stored value of no mode ticks none
    for (ThemeMode mode : ThemeModes::allCases()) {
        QAbstractButton* button = picker->segment(int(m_themeButtons.size()));
        m_themeButtons.insert(toRaw(mode), button);
        connect(button, &QAbstractButton::clicked, this, [this, mode] { m_state.setThemeMode(toRaw(mode)); });
    }

    m_tracking = recordSwitch(
        u"활동 추적"_s, [](SettingsModel& s, bool v) { s.setTrackingEnabled(v); }, true);
    m_chatCollection = recordSwitch(
        u"Google Chat 수집"_s, [](SettingsModel& s, bool v) { s.setChatCollectionEnabled(v); }, true);
    m_summarization = recordSwitch(
        u"온디바이스 요약 사용"_s, [](SettingsModel& s, bool v) { s.setSummarizationEnabled(v); }, true);
    m_autoTask = recordSwitch(
        u"새 메일/채팅에서 자동으로 할 일 추출"_s, [](SettingsModel& s, bool v) { s.setAutoTaskFromChatEnabled(v); },
        false);
    m_autoTask->setToolTip(u"끄면 주기적인 자동 분석을 중단합니다. 수동 분석은 계속 사용할 수 있습니다."_s);

    m_displayName = new QLineEdit;
    m_displayName->setPlaceholderText(u"내 이름 (To/Cc에서 나를 식별할 때 사용)"_s);
    m_displayName->setAccessibleName(m_displayName->placeholderText());
    m_displayName->setToolTip(u"회사 이메일 표시 이름과 동일하게 입력하면 할 일 추출 정확도가 올라갑니다."_s);
    connect(m_displayName, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.setDisplayName(text); });

    m_analyze = new TavikPillButton(u"지금 오늘 메일 분석"_s, Theme::Tone::primary);
    connect(m_analyze, &QPushButton::clicked, this, [this] { m_state.analyzeEmailsNow(); });
    m_aiBadge = tavikBadge({}, Theme::success);
    m_analysisMessage = caption({});

    m_workDayStart = recordField(
        u"업무일 시작 (예: 06:00)"_s, [](SettingsModel& s, const QString& v) { s.setWorkDayStartTime(v); }, true);
    m_workDayEnd = recordField(
        u"업무일 종료 (예: 06:00, 다음 날)"_s, [](SettingsModel& s, const QString& v) { s.setWorkDayEndTime(v); },
        true);

    setSections({
        section({}, {intro}),
        section(u"테마"_s, {picker, caption(u"시스템을 선택하면 데스크톱 외관 설정을 따릅니다."_s)}),
        section(u"기본 설정"_s, {m_tracking, m_chatCollection, m_summarization}),
        section(u"이메일 · 채팅 자동 분석"_s,
                {m_autoTask, m_displayName, row({m_analyze, nullptr, m_aiBadge}, Theme::Space::md), m_analysisMessage}),
        section(u"하루 기준 시간"_s,
                {caption(u"야간 작업이 다음 날로 밀리지 않도록 하루의 시작과 종료 기준을 정합니다."_s), m_workDayStart,
                 m_workDayEnd}),
    });
    refresh();
}

QCheckBox* GeneralSettingsTab::recordSwitch(const QString& label, void (*write)(SettingsModel&, bool), bool syncCore)
{
    auto* box = new QCheckBox(label);
    connect(box, &QCheckBox::clicked, this,
            [this, write, syncCore](bool on) { m_state.edit([&](SettingsModel& s) { write(s, on); }, syncCore); });
    return box;
}

QLineEdit* GeneralSettingsTab::recordField(const QString& title, void (*write)(SettingsModel&, const QString&),
                                           bool syncCore)
{
    auto* field = new QLineEdit;
    field->setPlaceholderText(title);
    field->setAccessibleName(title);
    field->setToolTip(title);
    connect(field, &QLineEdit::textEdited, this, [this, write, syncCore](const QString& text) {
        m_state.edit([&](SettingsModel& s) { write(s, text); }, syncCore);
    });
    return field;
}

QAbstractButton* GeneralSettingsTab::themeButton(const QString& raw) const
{
    return m_themeButtons.value(raw);
}

void GeneralSettingsTab::refresh()
{
    const QString theme = ThemeModes::storedRaw();
    for (auto it = m_themeButtons.cbegin(); it != m_themeButtons.cend(); ++it) {
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(it.key() == theme);
    }
    const std::shared_ptr<SettingsModel> s = m_state.settings();
    setChecked(m_tracking, s->trackingEnabled());
    setChecked(m_chatCollection, s->chatCollectionEnabled());
    setChecked(m_summarization, s->summarizationEnabled());
    setChecked(m_autoTask, s->autoTaskFromChatEnabled());
    setText(m_displayName, s->userDisplayName());
    setText(m_workDayStart, s->workDayStartTime());
    setText(m_workDayEnd, s->workDayEndTime());

    const bool available = AIService::isAvailable();
    m_aiBadge->setText(available ? u"AI 연결됨"_s : u"AI 엔진 필요"_s);
    m_aiBadge->setColor(available ? Theme::success : Theme::warning);
    const bool running = m_state.emailAnalysisRunning();
    m_analyze->setText(running ? u"분석 중…"_s : u"지금 오늘 메일 분석"_s);
    m_analyze->setSystemImage(running ? u"ellipsis"_s : u"envelope.badge"_s);
    m_analyze->setEnabled(!running && available);
    const auto message = m_state.emailAnalysisMessage();
    m_analysisMessage->setVisible(message.has_value());
    m_analysisMessage->setText(message.value_or(QString()));
    m_analysisMessage->setColor(message && message->contains(u"생성"_s) ? Theme::success : Theme::textMuted);
}
