#include "ReportSettingsTab.h"

#include "TavikApp/State/Settings/SettingsScreenState.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/UI/Components/TavikAdaptiveGrid.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using namespace SettingsForm;

const QList<ReportSettingsTab::DayOption>& ReportSettingsTab::reportDayOptions()
{
    static const QList<DayOption> options{{u"Mon"_s, u"월"_s}, {u"Tue"_s, u"화"_s}, {u"Wed"_s, u"수"_s},
                                          {u"Thu"_s, u"목"_s}, {u"Fri"_s, u"금"_s}, {u"Sat"_s, u"토"_s},
                                          {u"Sun"_s, u"일"_s}};
    return options;
}

ReportSettingsTab::ReportSettingsTab(SettingsScreenState& state, QWidget* parent)
    : SettingsTab(parent)
    , m_state(state)
    , m_autoReport(new QCheckBox(u"자동 보고 생성"_s))
    , m_time(new QLineEdit)
    , m_template(new QPlainTextEdit)
{
    connect(m_autoReport, &QCheckBox::clicked, this,
            [this](bool on) { m_state.edit([on](SettingsModel& s) { s.setAutoReportEnabled(on); }); });
    m_time->setPlaceholderText(u"생성 시간 (HH:mm)"_s);
    m_time->setAccessibleName(m_time->placeholderText());
    connect(m_time, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.edit([&](SettingsModel& s) { s.setAutoReportTime(text); }); });

    QFont heading = Theme::caption();
    heading.setWeight(QFont::DemiBold);
    auto* grid = new QWidget;
    Theme::GridItem columns;
    columns.kind = Theme::GridItem::Kind::adaptive;
    columns.minimum = 64;
    columns.spacing = Theme::Space::md;
    columns.alignment = Qt::AlignLeading | Qt::AlignTop;
    auto* gridLayout = new TavikAdaptiveGrid(columns, Theme::Space::sm, grid);
    for (const DayOption& option : reportDayOptions()) {
        auto* box = new QCheckBox(option.label);
        m_days.insert(option.code, box);
        connect(box, &QCheckBox::clicked, this,
                [this, code = option.code](bool on) { m_state.setReportDay(code, on); });
        gridLayout->addWidget(box);
    }
    auto* picker = column({new TavikLabel(u"생성 요일"_s, heading, Theme::text), grid}, Theme::Space::sm);

    m_template->setFont(Theme::monoSmall());
    m_template->setMinimumHeight(190);
    m_template->installEventFilter(this);
    connect(m_template, &QPlainTextEdit::textChanged, this,
            [this] { m_state.typeReportTemplate(m_template->toPlainText()); });

    setSections({
        section(
            u"자동 보고 설정"_s,
            {m_autoReport, m_time, picker,
             caption(u"회의 시간·건수는 오늘 화면에서 참석으로 표시한 회의만 집계됩니다 (오늘 스탯·보고서 공통)."_s)}),
        section(u"업무 보고 템플릿"_s, {m_template}),
    });
    refresh();
}

bool ReportSettingsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_template && event->type() == QEvent::FocusOut)
        m_state.finishReportTemplateEditing();
    return SettingsTab::eventFilter(watched, event);
}

void ReportSettingsTab::refresh()
{
    const std::shared_ptr<SettingsModel> s = m_state.settings();
    {
        const QSignalBlocker blocker(m_autoReport);
        m_autoReport->setChecked(s->autoReportEnabled());
    }
    if (m_time->text() != s->autoReportTime())
        m_time->setText(s->autoReportTime());
    const QSet<QString> chosen = SettingsScreenState::reportDaySet(s->autoReportDays());
    for (auto it = m_days.cbegin(); it != m_days.cend(); ++it) {
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(chosen.contains(it.key()));
    }
    if (m_template->toPlainText() != s->reportTemplate()) {
        const QSignalBlocker blocker(m_template);
        m_template->setPlainText(s->reportTemplate());
    }
}
