#pragma once

#include "TavikApp/UI/Dashboard/TodayKeyedRows.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class CalendarService;
class MeetingRow;
class TavikBadge;
class TavikEmptyState;
class TavikIconButton;
class TavikLabel;
class TavikPanel;
class TavikPillButton;
class TodayState;
class WorkspaceSyncSource;

// The body of the dashboard's "오늘 회의" panel: today's meetings as rows,
// or, with none, the sleeping empty state (with calendar access) or a hint
// on how to get meetings (without). The header carries the "일정 없음"
// badge, the attended time, the count and the refresh button. Every action
// goes through the central state's meeting operations; the mark that hiding
// and deleting store refreshes the list from the next turn (TodayState), so
// no row goes from inside its own action. The Workspace connection shown by
// the hint is read at each refresh of the meetings, never while drawing.
class TodayMeetingsPanel : public QWidget
{
    Q_OBJECT

public:
    enum class State { hint, empty, list };

    static inline const QString emptyText = QStringLiteral("오늘 일정이 없습니다. 가지에 매달려 한 숨 쉬어가요.");
    static inline const QString defaultHint =
        QStringLiteral("Google Workspace 연동 또는 데스크톱 캘린더 권한 중 하나로 일정을 가져올 수 있습니다.");
    static inline const QString workspaceHint = QStringLiteral(
        "Google Workspace는 연결되어 있습니다. 설정 → Google Workspace에서 「지금 동기화」를 실행하면 데스크톱 캘린더 "
        "권한 없이 오늘 일정을 가져옵니다.");
    static inline const QString requestTitle = QStringLiteral("데스크톱 캘린더 권한 요청 (선택)");
    static inline const QString captionText =
        QStringLiteral("Google Calendar 동기화·Chrome 수집 일정입니다. 데스크톱 캘린더 연동은 선택 사항입니다.");
    static inline const QString noEventsText = QStringLiteral("일정 없음");

    TodayMeetingsPanel(TodayState& today, TavikPanel* frame);
    ~TodayMeetingsPanel() override;

    State state() const { return m_state; }
    // The last answer of the Workspace connection (false until one came).
    bool workspaceConnected() const { return m_workspaceConnected; }
    // How often the Workspace connection was asked for.
    int workspaceReads() const { return m_workspaceReads; }
    // The permission button's action: asks for access, then refreshes.
    void requestCalendarAccess();

    QWidget* hint() const { return m_hint; }
    TavikLabel* hintText() const { return m_hintText; }
    TavikPillButton* requestButton() const { return m_request; }
    TavikEmptyState* emptyState() const { return m_empty; }
    QWidget* list() const { return m_list; }
    TavikLabel* caption() const { return m_caption; }
    const QList<MeetingRow*>& rows() const;
    TavikBadge* noEventsBadge() const { return m_noEvents; }
    TavikBadge* attendedBadge() const { return m_attended; }
    TavikBadge* countBadge() const { return m_count; }
    TavikIconButton* refreshButton() const { return m_refresh; }

private:
    void refresh();
    void refreshRows();
    void readWorkspace();
    static QCoro::Task<void> askForAccess(QPointer<TodayState> today, QPointer<CalendarService> reader);
    static QCoro::Task<void> readConnection(QPointer<TodayMeetingsPanel> self, WorkspaceSyncSource* source,
                                            quint64 generation);

    TodayState& m_today;
    State m_state = State::hint;
    bool m_workspaceConnected = false;
    int m_workspaceReads = 0;
    quint64 m_workspaceGeneration = 0;
    QWidget* m_hint;
    TavikLabel* m_hintText;
    TavikPillButton* m_request;
    TavikEmptyState* m_empty;
    QWidget* m_list;
    TavikLabel* m_caption;
    std::unique_ptr<TodayKeyedRows<MeetingRow, QString>> m_rows;
    TavikBadge* m_noEvents;
    TavikBadge* m_attended;
    TavikBadge* m_count;
    TavikIconButton* m_refresh;
};
