#include "WorkspaceSyncSource.h"

#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"

GoogleWorkspaceSyncService& GoogleWorkspaceSyncSource::service()
{
    if (!m_service)
        m_service = &GoogleWorkspaceSyncService::shared();
    return *m_service;
}

QCoro::Task<GoogleWorkspaceConnectionState> GoogleWorkspaceSyncSource::getConnectionState()
{
    return service().getConnectionState();
}

QCoro::Task<QList<GoogleWorkspaceSyncResult>> GoogleWorkspaceSyncSource::syncAll(RecordContext* context)
{
    return service().syncAll(context);
}
