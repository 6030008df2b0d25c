#pragma once

#include "TodayTaskRow.h"

// An open task of the to-do panel: the completion button (it only
// completes), the AI mark, the title, the meta line (tracked time, due
// date, comment count) and the source button for the chat address.
class TodoRow : public TodayTaskRow
{
    Q_OBJECT

public:
    TodoRow(TaskOperations& ops, std::shared_ptr<TaskModel> task, double tracked, bool isAuto,
            std::optional<QString> chatUrl, bool isActive, QWidget* parent = nullptr);

    // New inputs, drawn in place.
    void setInputs(std::shared_ptr<TaskModel> task, double tracked, bool isAuto, std::optional<QString> chatUrl,
                   bool isActive);

    bool isAuto() const { return m_isAuto; }
    const std::optional<QString>& chatUrl() const { return m_chatUrl; }
    bool isActive() const override { return m_isActive; }
    // The due date in the locale's short date form, or none.
    std::optional<QString> dueText() const;

protected:
    void refresh() override;
    void complete() override;
    void openSource() override;

private:
    bool m_isAuto = false;
    std::optional<QString> m_chatUrl;
    bool m_isActive = false;
};
