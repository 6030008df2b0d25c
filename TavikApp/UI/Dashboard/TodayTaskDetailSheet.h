#pragma once

#include "TavikApp/State/Today/TodayTaskEdits.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <memory>

class ActivitySessionModel;
class ApiService;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class Record;
class RecordContext;
class TaskModel;
class TavikBadge;
class TavikLabel;
class TavikPillButton;

// The dashboard's sheet for one task: title, due date and notes edited in
// the stored record, each user edit saved and pushed at once
// (TodayTaskEdits); the time
// tracked on it in total (union of intervals) and per domain (plain sums).
// Opening and closing it writes nothing. Once its task is deleted it writes
// and pushes nothing.
class TodayTaskDetailSheet : public QDialog
{
    Q_OBJECT

public:
    using Sessions = QList<std::shared_ptr<ActivitySessionModel>>;

    TodayTaskDetailSheet(RecordContext& context, std::shared_ptr<TaskModel> task, Sessions sessions, ApiService& api,
                         QWidget* parent = nullptr);
    TodayTaskDetailSheet(RecordContext& context, std::shared_ptr<TaskModel> task, Sessions sessions,
                         QWidget* parent = nullptr);

    // A window-modal sheet over `parent`, deleted when closed.
    static TodayTaskDetailSheet* present(RecordContext& context, std::shared_ptr<TaskModel> task, Sessions sessions,
                                         QWidget* parent, ApiService& api);
    static TodayTaskDetailSheet* present(RecordContext& context, std::shared_ptr<TaskModel> task, Sessions sessions,
                                         QWidget* parent);

    const std::shared_ptr<TaskModel>& task() const { return m_task; }
    // New session list (the dashboard's live query changed): totals redrawn.
    void setSessions(Sessions sessions);

    double totalSeconds() const;
    QList<QPair<QString, double>> domainRows() const;

    // Saves the context (a failure is dropped), then pushes the task.
    void saveTask();

    QLineEdit* titleField() const { return m_title; }
    QDateEdit* dateField() const { return m_date; }
    TavikPillButton* clearButton() const { return m_clear; }
    TavikPillButton* closeButton() const { return m_close; }
    QPlainTextEdit* notesField() const { return m_notes; }
    TavikBadge* doneBadge() const { return m_done; }
    TavikLabel* totalLabel() const { return m_total; }

private:
    void fieldChanged(Record* record, int field);
    // The fields shown from the record, under blockers: one (a field index) or all (-1).
    void fill(int field = -1);
    void refreshTracked();

    RecordContext& m_context;
    std::shared_ptr<TaskModel> m_task;
    TodayTaskEdits m_edits;
    Sessions m_sessions;
    QLineEdit* m_title;
    TavikPillButton* m_close;
    TavikBadge* m_done;
    QDateEdit* m_date;
    TavikPillButton* m_clear;
    TavikLabel* m_total;
    QWidget* m_domainBox;
    QVBoxLayout* m_domainRows;
    QPlainTextEdit* m_notes;
};
