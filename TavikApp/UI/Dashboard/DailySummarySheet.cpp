#include "DailySummarySheet.h"

#include "TavikApp/State/AIAutomationController.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/DailyReportController.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikTextAreaLook.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikApp/Utils/OutsideText.h"
#include "TavikApp/Utils/Scheduler.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

DailySummarySheet::DailySummarySheet(AppState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName(u"DailySummarySheet"_s);
    setWindowTitle(u"오늘 업무 보고"_s);
    setMinimumSize(460, 380);
    resize(560, 480);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int pad = int(Theme::Layout::screenPadding);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(Theme::Space::xl));

    auto* header = new QHBoxLayout;
    header->addWidget(
        new TavikSymbolView(u"doc.text.magnifyingglass"_s, QFontInfo(Theme::title()).pixelSize(), Theme::text));
    header->addWidget(new TavikLabel(u"오늘 업무 보고"_s, Theme::title(), Theme::text));
    header->addStretch(1);
    m_close = new TavikPillButton(u"닫기"_s, Theme::Tone::quiet);
    header->addWidget(m_close);
    column->addLayout(header);

    m_busy = new QWidget;
    m_busy->setMinimumHeight(240);
    auto* busyColumn = new QVBoxLayout(m_busy);
    busyColumn->setSpacing(int(Theme::Space::lg));
    busyColumn->addStretch(1);
    busyColumn->addWidget(new TavikSpinner(28), 0, Qt::AlignHCenter);
    auto* busyText = new TavikLabel(u"AI가 오늘 활동을 분석하는 중…"_s, Theme::caption(), Theme::textMuted);
    busyColumn->addWidget(busyText, 0, Qt::AlignHCenter);
    busyColumn->addStretch(1);
    column->addWidget(m_busy, 1);

    m_reportBox = new QWidget;
    auto* reportColumn = new QVBoxLayout(m_reportBox);
    reportColumn->setContentsMargins(0, 0, 0, 0);
    reportColumn->setSpacing(int(Theme::Space::xl));
    m_failure = new TavikLabel(QString(), Theme::caption(), Theme::danger);
    m_failure->setObjectName(u"summaryFailure"_s);
    m_failure->setWordWrap(true);
    reportColumn->addWidget(m_failure);
    // Plain text: the marks of the markdown show as the AI typed them.
    m_report = new QPlainTextEdit;
    m_report->setReadOnly(true);
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_report->setFont(Theme::body());
    m_report->setFrameShape(QFrame::NoFrame);
    // The inset surface shows beneath the text.
    tavikTextAreaLook(m_report, std::nullopt);
    m_report->setMinimumHeight(280);
    m_report->setAccessibleName(u"오늘 업무 보고"_s);
    reportColumn->addWidget(tavikInsetSurface(m_report, Theme::Space::xl), 1);
    auto* actions = new QHBoxLayout;
    m_copy = new TavikPillButton(u"클립보드로 복사"_s, Theme::Tone::secondary);
    m_copy->setSystemImage(u"doc.on.doc"_s);
    actions->addWidget(m_copy);
    m_regenerate = new TavikPillButton(u"다시 생성"_s, Theme::Tone::secondary);
    m_regenerate->setSystemImage(u"arrow.clockwise"_s);
    actions->addWidget(m_regenerate);
    actions->addStretch(1);
    reportColumn->addLayout(actions);
    column->addWidget(m_reportBox, 1);

    m_nothing = new TavikLabel(u"요약을 가져오지 못했습니다."_s, Theme::body(), Theme::textMuted);
    m_nothing->setMinimumHeight(240);
    m_nothing->setAlignment(Qt::AlignCenter);
    column->addWidget(m_nothing, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tavikWallpaper(content, TavikWallpaper::Density::quiet));

    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QAbstractButton::clicked, this, &DailySummarySheet::copy);
    connect(m_regenerate, &QAbstractButton::clicked, this, &DailySummarySheet::regenerate);
    connect(&m_state.automation(), &AIAutomationController::isAIBusyChanged, this, &DailySummarySheet::refresh);
    connect(&m_state.report(), &DailyReportController::lastSummaryMarkdownChanged, this, &DailySummarySheet::refresh);
    connect(&m_state.report(), &DailyReportController::lastSummaryFailureChanged, this, &DailySummarySheet::refresh);
    refresh();
}

DailySummarySheet* DailySummarySheet::present(AppState& state, QWidget* parent)
{
    auto* sheet = new DailySummarySheet(state, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->open();
    return sheet;
}

void DailySummarySheet::refresh()
{
    const QString text = m_state.report().lastSummaryMarkdown().value_or(QString());
    m_content = text.isEmpty() ? (m_state.automation().isAIBusy() ? Content::busy : Content::nothing) : Content::report;
    m_busy->setVisible(m_content == Content::busy);
    m_reportBox->setVisible(m_content == Content::report);
    m_nothing->setVisible(m_content == Content::nothing);
    const std::optional<QString> failure = m_state.report().lastSummaryFailure();
    m_failure->setVisible(m_content == Content::report && failure.has_value());
    m_failure->setText(failure.value_or(QString()));
    if (m_shown != text) {
        m_shown = text;
        m_report->setPlainText(OutsideText::shown(text));
    }
    m_regenerate->setEnabled(!m_state.automation().isAIBusy());
}

void DailySummarySheet::copy()
{
    // The report on screen, exactly as stored.
    const QString text = m_shown;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    setCopied(true);
    // Each copy has its own reset; an earlier one is not cancelled.
    Scheduler::instance().singleShot(u"DailySummarySheet.copied"_s, 1500ms, this, [this] { setCopied(false); });
}

void DailySummarySheet::regenerate()
{
    if (m_state.automation().isAIBusy())
        return;
    // The outcome shows through the central state's published values.
    m_state.report().generateDailySummary();
}

void DailySummarySheet::setCopied(bool copied)
{
    m_copied = copied;
    m_copy->setText(copied ? u"복사됨!"_s : u"클립보드로 복사"_s);
    m_copy->setSystemImage(copied ? u"checkmark"_s : u"doc.on.doc"_s);
}
