#include "MeetingRow.h"

#include "DashboardRowLayout.h"

#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/MeetingRecorder/MeetingTexts.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/OutsideText.h"
#include "TavikApp/Utils/UrlText.h"
#include "TavikAppCore/Services/ReportBuilder.h"
#include "TavikAppCore/Support/Clock.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QString lockedHelp = u"이미 녹음된 회의 — 회의록 메뉴에서 녹음을 삭제하면 표시가 해제됩니다."_s;

TavikLabel* captionLabel(QFont font = Theme::caption())
{
    return new TavikLabel(QString(), font, Theme::textMuted);
}

} // namespace

MeetingRow::MeetingRow(Meeting meeting, bool isAttended, bool isLockedByRecording, Action onToggleAttended,
                       Action onHide, Action onDelete, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"MeetingRow"_s);
    const DashboardRowLayout parts = DashboardRowLayout::build(this);
    QHBoxLayout* row = parts.row;
    QHBoxLayout* detail = parts.detail;
    m_icon = parts.icon;
    m_title = parts.title;
    m_time = captionLabel();
    m_length = captionLabel();
    m_attendees = captionLabel();
    m_attendees->setElideMode(Qt::ElideRight);
    m_calendar = captionLabel(Theme::font(Theme::TextStyle::caption2));
    m_calendar->setElideMode(Qt::ElideRight);
    m_badge = tavikBadge(u"참석 완료"_s, Theme::success);
    detail->addWidget(m_time);
    detail->addWidget(m_length);
    detail->addWidget(m_attendees);
    detail->addWidget(m_calendar);
    detail->addWidget(m_badge);
    detail->addStretch(1);

    m_link = new TavikIconButton(u"arrow.up.right.square"_s, Theme::link);
    m_link->setToolTip(u"회의 링크 열기"_s);
    m_link->setAccessibleName(u"회의 링크 열기"_s);
    row->addWidget(m_link);
    connect(m_link, &QAbstractButton::clicked, this, [this] {
        if (const auto url = linkUrl(m_meeting))
            DesktopOpener::open(*url);
    });
    m_attendance = new TavikIconButton(u"checkmark.seal"_s, Theme::leafDeep);
    row->addWidget(m_attendance);
    connect(m_attendance, &QAbstractButton::clicked, this, [this] {
        if (!m_locked)
            run(m_onToggle);
    });

    setActions(std::move(onToggleAttended), std::move(onHide), std::move(onDelete));
    setMeeting(std::move(meeting), isAttended, isLockedByRecording);
}

MeetingRow::~MeetingRow() = default;

void MeetingRow::setMeeting(Meeting meeting, bool isAttended, bool isLockedByRecording)
{
    m_meeting = std::move(meeting);
    m_attended = isAttended;
    m_locked = isLockedByRecording;
    fill();
}

void MeetingRow::setActions(Action onToggleAttended, Action onHide, Action onDelete)
{
    m_onToggle = std::move(onToggleAttended);
    m_onHide = std::move(onHide);
    m_onDelete = std::move(onDelete);
}

MeetingRow::Icon MeetingRow::leadingIcon(const Meeting& meeting, bool isAttended, const QDateTime& now)
{
    if (isAttended)
        return {u"checkmark.seal.fill"_s, Theme::success};
    if (meeting.isOngoing(now))
        return {u"record.circle"_s, Theme::danger};
    if (meeting.isPast(now))
        return {u"checkmark.circle"_s, Theme::textMuted};
    return {u"clock"_s, Theme::link};
}

MeetingRow::Icon MeetingRow::leadingIcon() const
{
    return leadingIcon(m_meeting, m_attended, Clock::now());
}

std::optional<QUrl> MeetingRow::linkUrl(const Meeting& meeting)
{
    if (!meeting.url)
        return std::nullopt;
    return webUrlFromText(meeting.url->toString(QUrl::FullyEncoded));
}

QString MeetingRow::timeRange(const Meeting& meeting)
{
    return MeetingTexts::clockTime(meeting.start) + u'\u2013' + MeetingTexts::clockTime(meeting.end);
}

QString MeetingRow::deleteTitle(const QString& meetingTitle)
{
    return u'"' + meetingTitle + u"\" 일정 삭제"_s;
}

QString MeetingRow::deleteMessage()
{
    return u"이 일정을 \"내 회의가 아님\"으로 표시합니다. 캘린더 원본은 그대로지만 이 앱에서 다시 표시되지 않습니다. "
           u"\"숨기기\"는 일시적, \"삭제\"는 영구 무시입니다."_s;
}

void MeetingRow::fill()
{
    const Icon icon = leadingIcon();
    m_icon->setName(icon.name);
    m_icon->setColor(icon.tint);
    m_title->setText(m_meeting.title);
    m_time->setText(timeRange(m_meeting));
    m_length->setText(u"· "_s + ReportBuilder::format(std::max(0.0, m_meeting.duration())));
    m_attendees->setText(u"· "_s + m_meeting.attendees.mid(0, 3).join(u", "_s));
    m_attendees->setVisible(!m_meeting.attendees.isEmpty());
    m_calendar->setText(u"· "_s + m_meeting.calendarName.value_or(QString()));
    m_calendar->setVisible(m_meeting.calendarName.has_value());
    m_badge->setVisible(m_attended);
    m_link->setVisible(linkUrl(m_meeting).has_value());

    m_attendance->setSystemImage(m_attended ? u"checkmark.seal.fill"_s : u"checkmark.seal"_s);
    m_attendance->setTint(m_attended ? Theme::success : Theme::leafDeep);
    m_attendance->setEnabled(!m_locked);
    const QString help = m_locked ? lockedHelp : m_attended ? u"참석 취소"_s : u"참석 완료로 표시"_s;
    m_attendance->setToolTip(help);
    m_attendance->setAccessibleName(help);
}

QMenu* MeetingRow::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (!m_locked) {
        const QString label = m_attended ? u"참석 취소"_s : u"참석 완료로 표시"_s;
        const QString symbol = m_attended ? u"checkmark.seal.fill"_s : u"checkmark.seal"_s;
        menu->addAction(TavikSymbols::icon(symbol, Theme::text), label, this, [this] { run(m_onToggle); });
        menu->addSeparator();
    }
    menu->addAction(TavikSymbols::icon(u"eye.slash"_s, Theme::text), u"숨기기 (중복/다른 회의로 관리)"_s, this,
                    [this] { run(m_onHide); });
    menu->addAction(TavikSymbols::icon(u"trash"_s, Theme::danger), u"삭제 (불필요한 일정)"_s, this,
                    [this] { askToDelete(); });
    return menu;
}

void MeetingRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MeetingRow::askToDelete()
{
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    // A child of the row: a row dropped by the panel takes its question along.
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    const QString title = deleteTitle(OutsideText::shown(m_meeting.title));
    box->setWindowTitle(title);
    // The title is also the dialog's text: not every window manager shows a
    // dialog's title.
    box->setText(title);
    box->setInformativeText(deleteMessage());
    box->setTextFormat(Qt::PlainText);
    // The box leaves its informative label to guess the format.
    if (auto* informative = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s))
        informative->setTextFormat(Qt::PlainText);
    QPushButton* remove = box->addButton(u"삭제"_s, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(u"취소"_s, QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_dialog = box;
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        if (m_dialog == box)
            m_dialog = nullptr;
        if (box->clickedButton() == remove)
            run(m_onDelete);
    });
    box->open();
}

void MeetingRow::run(Action action)
{
    if (action)
        action();
}

QMessageBox* MeetingRow::deleteDialog() const
{
    return m_dialog;
}
