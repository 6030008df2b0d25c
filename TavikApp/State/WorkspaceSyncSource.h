#pragma once

#include "TavikApp/Services/Workspace/GoogleWorkspaceTypes.h"

#include <QList>
#include <QCoro/QCoroTask>

class GoogleWorkspaceSyncService;
class RecordContext;

// What the central state's sync timer needs of the Google Workspace sync:
// the connection state and the sync of every account. Failures are thrown
// as GoogleWorkspaceFailure. Tests give the central state a scripted one.
class WorkspaceSyncSource
{
public:
    virtual ~WorkspaceSyncSource() = default;
    virtual QCoro::Task<GoogleWorkspaceConnectionState> getConnectionState() = 0;
    virtual QCoro::Task<QList<GoogleWorkspaceSyncResult>> syncAll(RecordContext* context) = 0;
};

// The program's: the Workspace sync service it is given, or
// GoogleWorkspaceSyncService::shared() at the first call.
class GoogleWorkspaceSyncSource : public WorkspaceSyncSource
{
public:
    GoogleWorkspaceSyncSource() = default;
    explicit GoogleWorkspaceSyncSource(GoogleWorkspaceSyncService& service) : m_service(&service) {}
    QCoro::Task<GoogleWorkspaceConnectionState> getConnectionState() override;
    QCoro::Task<QList<GoogleWorkspaceSyncResult>> syncAll(RecordContext* context) override;

private:
    GoogleWorkspaceSyncService& service();

    GoogleWorkspaceSyncService* m_service = nullptr;
};
