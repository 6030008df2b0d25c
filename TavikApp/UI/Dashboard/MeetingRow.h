#pragma once

#include "TavikApp/Services/Calendar/Meeting.h"
#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QMessageBox;
class TavikBadge;
class TavikIconButton;
class TavikLabel;
class TavikSymbolView;

// One calendar meeting of today: status icon, title, time and length,
// attendees, calendar, attended badge, link and attendance buttons, and a
// menu to toggle attendance, hide or delete (after a confirmation). It
// changes no record: every action is a callback of the panel. Takes new
// inputs in place, so an open delete confirmation survives a redraw.
class MeetingRow : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    struct Icon
    {
        QString name;
        AdaptiveColor tint;
    };

    MeetingRow(Meeting meeting, bool isAttended, bool isLockedByRecording, Action onToggleAttended, Action onHide,
               Action onDelete, QWidget* parent = nullptr);
    ~MeetingRow() override;

    void setMeeting(Meeting meeting, bool isAttended, bool isLockedByRecording);
    void setActions(Action onToggleAttended, Action onHide, Action onDelete);

    const Meeting& meeting() const { return m_meeting; }
    bool isAttended() const { return m_attended; }
    bool isLockedByRecording() const { return m_locked; }

    // The first match of: attended, ongoing, past, else upcoming.
    static Icon leadingIcon(const Meeting& meeting, bool isAttended, const QDateTime& now);
    Icon leadingIcon() const;
    // The meeting's address when it is an http(s) one with a host.
    static std::optional<QUrl> linkUrl(const Meeting& meeting);
    // "09:30–10:00" in local time.
    static QString timeRange(const Meeting& meeting);
    static QString deleteTitle(const QString& meetingTitle);
    static QString deleteMessage();

    // The row's context menu, filled for the current inputs.
    QMenu* makeContextMenu(QWidget* parent);
    // Shows the delete confirmation (the menu's delete item).
    void askToDelete();
    // The open delete confirmation, while it is shown.
    QMessageBox* deleteDialog() const;
    bool confirmDelete() const { return m_dialog != nullptr; }

    TavikSymbolView* iconView() const { return m_icon; }
    TavikLabel* titleLabel() const { return m_title; }
    TavikLabel* timeText() const { return m_time; }
    TavikLabel* lengthText() const { return m_length; }
    TavikLabel* attendeesText() const { return m_attendees; }
    TavikLabel* calendarText() const { return m_calendar; }
    TavikBadge* attendedBadge() const { return m_badge; }
    TavikIconButton* linkButton() const { return m_link; }
    TavikIconButton* attendanceButton() const { return m_attendance; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fill();
    // Runs a copy: the panel may drop this row from inside the callback.
    static void run(Action action);

    Meeting m_meeting;
    bool m_attended = false;
    bool m_locked = false;
    Action m_onToggle;
    Action m_onHide;
    Action m_onDelete;
    QPointer<QMessageBox> m_dialog;
    TavikSymbolView* m_icon;
    TavikLabel* m_title;
    TavikLabel* m_time;
    TavikLabel* m_length;
    TavikLabel* m_attendees;
    TavikLabel* m_calendar;
    TavikBadge* m_badge;
    TavikIconButton* m_link;
    TavikIconButton* m_attendance;
};
