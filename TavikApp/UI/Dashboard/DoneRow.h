#pragma once

#include "TodayTaskRow.h"

#include "TavikApp/State/Today/TodayData.h"

// A task of the done panel, completed or open: the completion toggle
// (complete or reopen), the title struck through once completed, the
// comment count under it, the time after the spacer and the source button
// chosen by the source's kind. Whether its task is active is read from the
// central state each time; the track button is off for a completed task
// that is not the active one.
class DoneRow : public TodayTaskRow
{
    Q_OBJECT

public:
    DoneRow(TaskOperations& ops, std::shared_ptr<TaskModel> task, double tracked,
            std::optional<TodayData::TaskSourceLink> source, QWidget* parent = nullptr);

    // New inputs, drawn in place.
    void setInputs(std::shared_ptr<TaskModel> task, double tracked, std::optional<TodayData::TaskSourceLink> source);
    const std::optional<TodayData::TaskSourceLink>& source() const { return m_sourceLink; }

    bool isActive() const override;

protected:
    void refresh() override;
    void complete() override;
    void openSource() override;

private:
    std::optional<TodayData::TaskSourceLink> m_sourceLink;
};
