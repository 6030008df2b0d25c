#include "MemoEditorSheet.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/UI/Community/BoardWidgets.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/UserFacingError.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikApp/Utils/LocaleFormat.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 oneDay = 86'400;

QWidget* symbolCaption(const QString& symbol, const QString& text, const QFont& font, const AdaptiveColor& color)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Space::xs));
    row->addWidget(new TavikSymbolView(symbol, font.pixelSize(), color));
    row->addWidget(new TavikLabel(text, font, color));
    return box;
}

} // namespace

MemoEditorSheet::MemoEditorSheet(RecordContext& context, std::shared_ptr<MemoModel> memo, ApiService& api,
                                 QWidget* parent)
    : QDialog(parent)
    , m_memo(std::move(memo))
    , m_edit(context, m_memo, api)
    , m_memoDate(Clock::now())
    , m_targetDate(m_memoDate.addSecs(oneDay))
    , m_title(new QLineEdit)
    , m_body(new QPlainTextEdit)
    , m_datePicker(new QDateEdit)
    , m_targetPicker(new QDateTimeEdit)
    , m_targetSwitch(new QCheckBox(u"목표일자 알림"_s))
    , m_hint(new TavikLabel(u"목표 시각이 되면 앱 내 알림(좌측 사이드바 \"알림\")으로 알려드립니다."_s,
                            Theme::font(Theme::TextStyle::caption2), Theme::textMuted))
    , m_error(new TavikLabel(QString(), Theme::caption(), Theme::danger))
    , m_stamp(BoardWidgets::pill(u"오늘 도장"_s, Theme::Tone::secondary, u"stamp"_s))
    , m_save(BoardWidgets::pill(u"저장"_s, Theme::Tone::primary))
    , m_close(BoardWidgets::pill(u"닫기"_s, Theme::Tone::quiet))
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    const QString heading = m_memo ? u"메모 수정"_s : u"새 메모"_s;
    setWindowTitle(heading);

    auto* wallpaper = new TavikWallpaper(TavikWallpaper::Density::quiet);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wallpaper);
    auto* column = new QVBoxLayout(wallpaper);
    const int pad = int(Theme::Space::screen);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(Theme::Space::xl));

    auto* header = new QHBoxLayout;
    header->addWidget(new TavikLabel(heading, Theme::title(), Theme::text));
    header->addStretch(1);
    header->addWidget(m_close);
    column->addLayout(header);

    m_title->setPlaceholderText(u"제목"_s);
    m_title->setFont(Theme::heading());
    column->addWidget(m_title);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(int(Theme::Space::md));
    dateRow->addWidget(symbolCaption(u"calendar"_s, u"날짜"_s, Theme::caption(), Theme::textMuted));
    m_datePicker->setLocale(LocaleFormat::korean());
    m_datePicker->setDisplayFormat(LocaleFormat::dateEditFormat());
    m_datePicker->setCalendarPopup(true);
    dateRow->addWidget(m_datePicker);
    m_stamp->setToolTip(u"현재 날짜로 도장"_s);
    dateRow->addWidget(m_stamp);
    dateRow->addStretch(1);
    column->addLayout(dateRow);

    auto* targetRow = new QHBoxLayout;
    targetRow->setSpacing(int(Theme::Space::md));
    m_targetSwitch->setFont(Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::DemiBold));
    targetRow->addWidget(new TavikSymbolView(u"bell"_s, Theme::caption().pixelSize(), Theme::text));
    targetRow->addWidget(m_targetSwitch);
    m_targetPicker->setLocale(LocaleFormat::korean());
    m_targetPicker->setDisplayFormat(LocaleFormat::dateTimeEditFormat());
    m_targetPicker->setCalendarPopup(true);
    targetRow->addWidget(m_targetPicker);
    targetRow->addStretch(1);
    column->addLayout(targetRow);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    m_body->setFont(Theme::body());
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setMinimumHeight(200);
    m_body->setTabChangesFocus(true);
    column->addWidget(tavikInsetSurface(m_body, Theme::Space::md, Theme::surface), 1);

    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(m_save);
    column->addLayout(footer);

    connect(m_datePicker, &QDateEdit::dateChanged, this, [this](QDate day) {
        if (m_showing)
            return;
        // A new day keeps the memo's time of day.
        const QDateTime local = m_memoDate.toLocalTime();
        m_memoDate = QDateTime(day, local.time());
    });
    connect(m_targetPicker, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        if (!m_showing)
            m_targetDate = value;
    });
    connect(m_targetSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_targetPicker->setVisible(on);
        m_hint->setVisible(on);
    });
    connect(m_stamp, &QAbstractButton::clicked, this, [this] {
        m_memoDate = Clock::now();
        showValues();
    });
    connect(m_save, &QAbstractButton::clicked, this, &MemoEditorSheet::save);
    connect(m_close, &QAbstractButton::clicked, this, &MemoEditorSheet::reject);
    // There is no Command key here: Ctrl+Return saves.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(shortcut, &QShortcut::activated, this, &MemoEditorSheet::save);
    auto* enter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    connect(enter, &QShortcut::activated, this, &MemoEditorSheet::save);
    m_targetPicker->hide();
    m_hint->hide();
    showValues();
}

void MemoEditorSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        load();
}

void MemoEditorSheet::load()
{
    if (!m_memo || m_loaded)
        return;
    m_loaded = true;
    const MemoEditState::Values& loaded = *m_edit.loaded();
    m_title->setText(loaded.title);
    m_body->setPlainText(loaded.bodyText);
    m_memoDate = loaded.memoDate;
    m_targetDate = loaded.targetDate.value_or(Clock::now().addSecs(oneDay));
    m_targetSwitch->setChecked(loaded.targetDate.has_value());
    showValues();
}

void MemoEditorSheet::showValues()
{
    m_showing = true;
    m_datePicker->setDate(m_memoDate.toLocalTime().date());
    m_targetPicker->setDateTime(m_targetDate.toLocalTime());
    m_showing = false;
}

bool MemoEditorSheet::save()
{
    const std::optional<QDateTime> target =
        m_targetSwitch->isChecked() ? std::optional<QDateTime>(m_targetDate) : std::nullopt;
    if (!m_edit.save(m_title->text(), m_body->toPlainText(), m_memoDate, target)) {
        m_error->setText(UserFacingError::save(u"메모"_s));
        m_error->show();
        return false;
    }
    accept();
    return true;
}
