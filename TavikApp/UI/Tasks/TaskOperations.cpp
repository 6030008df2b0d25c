#include "TaskOperations.h"

#include "TavikApp/State/Tasks/TaskSelection.h"

#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"

#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

TaskOperations::TaskOperations(AppState& state, RecordContext& context, ApiService& api, QObject* parent)
    : TaskEdits(state, context, api, parent)
{
}

TaskOperations::TaskOperations(AppState& state, RecordContext& context, QObject* parent)
    : TaskOperations(state, context, ApiService::shared(), parent)
{
}

QMessageBox* TaskOperations::confirmDeletion(const std::shared_ptr<TaskModel>& task, QWidget* window,
                                             TaskSelection* selection)
{
    if (m_dialog)
        m_dialog->reject();
    setPendingDeletion(task);
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(u"삭제"_s);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::NoIcon);
    QPushButton* remove = box->addButton(u"삭제"_s, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(u"취소"_s, QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_dialog = box;
    const QPointer<TaskSelection> chosen(selection);
    connect(box, &QMessageBox::finished, this, [this, box, remove, task, chosen] {
        if (m_dialog == box)
            m_dialog = nullptr;
        if (box->clickedButton() == remove && pendingDeletion() == task)
            deleteTask(task, chosen);
        else if (pendingDeletion() == task)
            setPendingDeletion(nullptr);
    });
    box->open();
    return box;
}

QMessageBox* TaskOperations::deletionDialog() const
{
    return m_dialog;
}

QMenu* taskMenu(TaskOperations& operations, const std::shared_ptr<TaskModel>& task, QWidget* parent,
                std::function<void()> open, std::function<void()> remove, bool divider)
{
    auto* menu = new QMenu(parent);
    const auto add = [menu](const QString& text, const QString& symbol, auto action) {
        QAction* a = menu->addAction(TavikSymbols::icon(symbol, Theme::text), text, action);
        a->setProperty("symbol", symbol);
    };
    const std::optional<QUuid> activeId = operations.state().intake().activeTaskId();
    const bool active = activeId && *activeId == task->id();
    const QPointer<TaskOperations> ops(&operations);
    add(u"열기"_s, u"arrow.up.right.square"_s, std::move(open));
    add(active ? u"추적 중지"_s : u"추적 시작"_s, active ? u"stop.circle"_s : u"play.circle"_s, [ops, task] {
        if (ops)
            ops->toggleTracking(*task);
    });
    add(task->isCompleted() ? u"완료 취소"_s : u"완료 처리"_s,
        task->isCompleted() ? u"arrow.uturn.backward"_s : u"checkmark.circle"_s, [ops, task] {
            if (ops)
                ops->toggleCompletion(task);
        });
    if (divider)
        menu->addSeparator();
    add(u"삭제"_s, u"trash"_s, std::move(remove));
    return menu;
}
