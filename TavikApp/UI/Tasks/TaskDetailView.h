#pragma once

#include <QDateTime>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class ActivitySessionModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class Record;
class TaskModel;
class TaskOperations;
class TavikBadge;
class TavikLabel;
class TavikPillButton;

// The pane beside the list for the selected task: title, bucket with its
// due date, priority, estimate in hours and memo, edited in place, and the
// time tracked on it, in total and per domain. Whoever writes one of the six
// fields, each change from the last value seen saves and pushes once;
// showing a task sends nothing.
class TaskDetailView : public QWidget
{
    Q_OBJECT

public:
    using Sessions = QList<std::shared_ptr<ActivitySessionModel>>;
    using SessionsOf = std::function<Sessions()>;

    // `sessions` gives every session the pane may pick from.
    TaskDetailView(TaskOperations& operations, SessionsOf sessions, QWidget* parent = nullptr);
    ~TaskDetailView() override;

    const std::shared_ptr<TaskModel>& task() const { return m_task; }
    void setTask(std::shared_ptr<TaskModel> task);

    // The task's own sessions, newest first (stable).
    static Sessions linked(const QUuid& taskId, const Sessions& sessions);
    // Plain sums per domain ("(none)" for no domain), largest first.
    static QList<QPair<QString, double>> byDomain(const Sessions& linked);
    // Replaces what `into` holds with one name-and-time row per domain.
    static void fillDomainRows(QVBoxLayout* into, const QList<QPair<QString, double>>& domains);
    // The label and tint name of the bucket row.
    static QString bucketLabel(const TaskModel& task);
    // "오늘로" for an undated someday task, else "언젠가로".
    static QString moveText(const TaskModel& task);
    // An entered number of hours as stored seconds: none for anything not
    // a positive finite number (or whose seconds are not finite).
    static std::optional<double> estimateFromHours(const QString& text, const QLocale& locale);

    double totalSeconds() const;
    QList<QPair<QString, double>> domainRows() const;

    QLineEdit* titleField() const { return m_title; }
    QCheckBox* dueSwitch() const { return m_dueSwitch; }
    QDateEdit* dateField() const { return m_date; }
    QComboBox* priorityField() const { return m_priority; }
    QLineEdit* hoursField() const { return m_hours; }
    QPlainTextEdit* memoField() const { return m_memo; }
    TavikBadge* bucketBadge() const { return m_bucket; }
    TavikPillButton* moveButton() const { return m_move; }
    TavikLabel* totalLabel() const { return m_total; }

    // Refreshes the tracked time from the sessions.
    void refreshTracked();

private:
    void fill();
    void fieldChanged(Record* record, int field);
    void pressMove();

    TaskOperations& m_ops;
    SessionsOf m_sessionsOf;
    std::shared_ptr<TaskModel> m_task;
    QHash<int, QVariant> m_seen;
    QLineEdit* m_title;
    TavikBadge* m_bucket;
    QCheckBox* m_dueSwitch;
    QDateEdit* m_date;
    TavikPillButton* m_move;
    QComboBox* m_priority;
    QLineEdit* m_hours;
    QPlainTextEdit* m_memo;
    TavikLabel* m_total;
    QWidget* m_domainBox;
    QVBoxLayout* m_domainRows;
};
