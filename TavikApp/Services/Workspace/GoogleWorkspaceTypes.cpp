#include "GoogleWorkspaceTypes.h"

#include <QHashFunctions>

size_t qHash(const GoogleWorkspaceAccountState& state, size_t seed)
{
    const qint64 lastSync = state.lastSyncAt ? state.lastSyncAt->toMSecsSinceEpoch() : -1;
    return qHashMulti(seed, state.accountEmail, state.lastSyncAt.has_value(), lastSync, state.isSelected);
}
