#pragma once

#include "TavikApp/State/Tasks/TaskEdits.h"

#include <QPointer>
#include <functional>

class QMenu;
class QMessageBox;
class QWidget;

// The task screens' record changes (TaskEdits) with what they ask of the
// user: the deletion's confirmation.
class TaskOperations : public TaskEdits
{
    Q_OBJECT

public:
    TaskOperations(AppState& state, RecordContext& context, ApiService& api, QObject* parent = nullptr);
    TaskOperations(AppState& state, RecordContext& context, QObject* parent = nullptr);

    // The window-modal confirmation "삭제" over `window`: its "삭제" deletes
    // the task, "취소" or Esc keep it. One at a time: a new one replaces an
    // open one.
    QMessageBox* confirmDeletion(const std::shared_ptr<TaskModel>& task, QWidget* window,
                                 TaskSelection* selection = nullptr);
    QMessageBox* deletionDialog() const;

private:
    QPointer<QMessageBox> m_dialog;
};

// The menu of a task's row or card: "열기" (`open`), the tracking toggle,
// the completion toggle, a divider when asked, and "삭제" (`remove`).
QMenu* taskMenu(TaskOperations& operations, const std::shared_ptr<TaskModel>& task, QWidget* parent,
                std::function<void()> open, std::function<void()> remove, bool divider);
