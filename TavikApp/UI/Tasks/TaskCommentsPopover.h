#pragma once

#include <QFrame>
#include <QPointer>
#include <memory>

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class TaskModel;
class TaskOperations;
class TavikBadge;
class TavikLabel;
class TavikPillButton;
class TaskCommentModel;

// The running notes of one task in a popup beside its comments button:
// newest first, each with its time ("M/d HH:mm") and a delete button; an
// editor below whose "추가" (Ctrl+Return, Ctrl+Enter) adds the trimmed
// draft. Comments stay in the local store: nothing is sent. It deletes
// itself when it closes.
class TaskCommentsPopover : public QFrame
{
    Q_OBJECT

public:
    static constexpr int popoverWidth = 340;
    static constexpr int listMaxHeight = 220;
    static inline const QString emptyText =
        QStringLiteral("아직 코멘트가 없어요. 진행 중 막힌 점이나 메모를 적어두세요.");

    TaskCommentsPopover(TaskOperations& operations, std::shared_ptr<TaskModel> task, QWidget* parent = nullptr);
    // A popover for `task` beside `anchor` (global), shown.
    static TaskCommentsPopover* present(TaskOperations& operations, const std::shared_ptr<TaskModel>& task,
                                        const QRect& anchor, QWidget* parent);

    // "1/5 09:07" for `at` in local time.
    static QString timestamp(const QDateTime& at);
    // The task's comments, newest first.
    QList<std::shared_ptr<TaskCommentModel>> sortedComments() const;

    QPlainTextEdit* editor() const { return m_editor; }
    TavikPillButton* addButton() const { return m_add; }
    TavikBadge* countBadge() const { return m_badge; }
    QScrollArea* list() const { return m_scroll; }
    TavikLabel* emptyLabel() const { return m_empty; }
    // The comment texts as listed.
    QStringList listedTexts() const;
    QStringList listedTimestamps() const;

    void addComment();
    void deleteComment(const std::shared_ptr<TaskCommentModel>& comment);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyColors();
    void rebuild();
    void refreshButton();

    TaskOperations& m_ops;
    std::shared_ptr<TaskModel> m_task;
    TavikBadge* m_badge;
    TavikLabel* m_empty;
    QScrollArea* m_scroll;
    QVBoxLayout* m_rows;
    QPlainTextEdit* m_editor;
    TavikPillButton* m_add;
};
