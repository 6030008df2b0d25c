#include "TodayGroupGestures.h"

#include "TavikApp/State/Today/TodayGroupEdits.h"
#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/UI/Dashboard/TodayGroupRow.h"

namespace TodayGroupGestures {

void bind(TodayGroupRow* row, TodayState& today)
{
    TodayState* state = &today;
    QObject::connect(row, &TodayGroupRow::openRequested, state, &TodayState::openTaskDetail);
    // The merge target is the representative of the group the row shows
    // when the drop arrives.
    QObject::connect(row, &TodayGroupRow::mergeRequested, state, [state, row](const QUuid& dragged) {
        TodayGroupEdits(state->context()).mergeTasks(dragged, row->group().id());
    });
    QObject::connect(row, &TodayGroupRow::splitRequested, state,
                     [state](const QUuid& id) { TodayGroupEdits(state->context()).splitTask(id); });
    QObject::connect(row, &TodayGroupRow::dissolveRequested, state,
                     [state, row] { TodayGroupEdits(state->context()).dissolveGroup(row->group()); });
}

} // namespace TodayGroupGestures
