#include "WorkspaceSyncSource.h"

#include "TavikApp/Services/GoogleWorkspaceSyncService.h"

QCoro::Task<GoogleWorkspaceConnectionState> GoogleWorkspaceSyncSource::getConnectionState()
{
    return m_service.getConnectionState();
}

QCoro::Task<QList<GoogleWorkspaceSyncResult>> GoogleWorkspaceSyncSource::syncAll(RecordContext* context)
{
    return m_service.syncAll(context);
}
