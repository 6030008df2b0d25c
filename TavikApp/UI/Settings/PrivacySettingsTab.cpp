#include "PrivacySettingsTab.h"

#include "TavikApp/State/Settings/SettingsScreenState.h"
#include "SettingsStepper.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Services/RetentionSweeper.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using namespace SettingsForm;

PrivacySettingsTab::PrivacySettingsTab(SettingsScreenState& state, QWidget* parent)
    : SettingsTab(parent)
    , m_state(state)
    , m_retention(new SettingsStepper(u"데이터 보존 기간: "_s, u"일"_s, 7, 365, 1))
    , m_purge(new TavikPillButton(u"보존 기간 이전 데이터 삭제"_s, Theme::Tone::destructive))
    , m_purgeMessage(caption({}))
{
    // The period the purge's line names: the sweep keeps a longer one as stored.
    m_retention->setKeepsValuesAbove(true);
    connect(m_retention, &SettingsStepper::stepped, this,
            [this](int v) { m_state.edit([v](SettingsModel& s) { s.setRetentionDays(v); }, true); });
    m_excluded = domainEditor([](SettingsModel& s, const QString& v) { s.setExcludedDomainsBlob(v); });
    m_idleExempt = domainEditor([](SettingsModel& s, const QString& v) { s.setIdleExemptDomainsBlob(v); });
    connect(m_purge, &QPushButton::clicked, this, [this] { m_state.purgeOldData(); });
    setSections(
        {section({},
                 {m_retention,
                  column({new TavikLabel(u"제외 도메인 (한 줄에 하나)"_s, Theme::caption(), Theme::text), m_excluded},
                         Theme::Space::sm),
                  column({new TavikLabel(u"유휴 예외 도메인 (Meet/YouTube/Zoom 등)"_s, Theme::caption(), Theme::text),
                          m_idleExempt},
                         Theme::Space::sm),
                  column({m_purge, m_purgeMessage}, Theme::Space::sm)})});
    m_purge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    refresh();
}

QPlainTextEdit* PrivacySettingsTab::domainEditor(void (*write)(SettingsModel&, const QString&))
{
    auto* editor = new QPlainTextEdit;
    editor->setMinimumHeight(80);
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor, write] {
        const QString text = editor->toPlainText();
        m_state.edit([&](SettingsModel& s) { write(s, text); }, true);
    });
    return editor;
}

void PrivacySettingsTab::refresh()
{
    const std::shared_ptr<SettingsModel> s = m_state.settings();
    m_retention->setShownValue(RetentionSweeper::effectiveDays(s->retentionDays()));
    for (auto [editor, text] :
         {std::pair{m_excluded, s->excludedDomainsBlob()}, std::pair{m_idleExempt, s->idleExemptDomainsBlob()}}) {
        if (editor->toPlainText() != text) {
            const QSignalBlocker blocker(editor);
            editor->setPlainText(text);
        }
    }
    const auto message = m_state.retentionCleanupMessage();
    m_purgeMessage->setVisible(message.has_value());
    m_purgeMessage->setText(message.value_or(QString()));
}
