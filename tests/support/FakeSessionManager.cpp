#include "FakeSessionManager.h"

#include <QObject>
#include <QSocketNotifier>
#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <vector>

// After Qt's headers: ICE defines Bool and Status as macros.
#include <X11/SM/SMlib.h>

namespace {

// One ICE connection; its client is registered once it said RegisterClient.
struct Client
{
    IceConn ice = nullptr;
    SmsConn sms = nullptr;
    QSocketNotifier* readable = nullptr;
};

} // namespace

struct FakeSessionManager::State
{
    QObject context;
    int listenCount = 0;
    IceListenObj* listenObjs = nullptr;
    QSocketNotifier* listening = nullptr;
    QString address;
    std::vector<Client> clients;

    void accept(IceListenObj listenObj);
    void registered(SmsConn sms);
    void gone(SmsConn sms);
    void close(IceConn ice);
};

namespace {

FakeSessionManager::State* s_current = nullptr;

Bool anyLocalHost(char*)
{
    return True;
}

// libICE's default handlers end the process on a broken connection.
void quietIoError(IceConn) {}
void quietIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
void quietSmsError(SmsConn, Bool, int, unsigned long, int, int, SmPointer) {}

Status registerClient(SmsConn sms, SmPointer, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(sms);
    const Status replied = id ? SmsRegisterClientReply(sms, id) : 0;
    std::free(id);
    if (replied && s_current)
        s_current->registered(sms);
    return replied;
}

void interactRequest(SmsConn sms, SmPointer, int)
{
    SmsInteract(sms);
}

void interactDone(SmsConn, SmPointer, Bool) {}
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn sms, SmPointer)
{
    SmsSaveYourselfPhase2(sms);
}

void saveYourselfDone(SmsConn, SmPointer, Bool) {}

void closeConnection(SmsConn sms, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    if (s_current)
        s_current->gone(sms);
}

void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn sms, SmPointer)
{
    SmsReturnProperties(sms, 0, nullptr);
}

Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    *callbacks = {};
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    return 1;
}

bool initializeOnce()
{
    static const bool initialized = [] {
        IceSetIOErrorHandler(quietIoError);
        IceSetErrorHandler(quietIceError);
        SmsSetErrorHandler(quietSmsError);
        char error[256] = {};
        if (!SmsInitialize("tavik-tests", "1.0", newClient, nullptr, anyLocalHost, sizeof error, error)) {
            qWarning("session manager: %s", error);
            return false;
        }
        return true;
    }();
    return initialized;
}

} // namespace

void FakeSessionManager::State::accept(IceListenObj listenObj)
{
    IceAcceptStatus status = IceAcceptSuccess;
    IceConn ice = IceAcceptConnection(listenObj, &status);
    if (!ice || status != IceAcceptSuccess)
        return;
    auto* readable = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, &context);
    QObject::connect(readable, &QSocketNotifier::activated, &context, [this, ice] {
        if (IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesSuccess)
            close(ice);
    });
    clients.push_back({.ice = ice, .readable = readable});
}

void FakeSessionManager::State::registered(SmsConn sms)
{
    IceConn ice = SmsGetIceConnection(sms);
    for (Client& client : clients) {
        if (client.ice == ice)
            client.sms = sms;
    }
}

void FakeSessionManager::State::gone(SmsConn sms)
{
    for (Client& client : clients) {
        if (client.sms == sms) {
            SmsCleanUp(sms);
            client.sms = nullptr;
        }
    }
}

void FakeSessionManager::State::close(IceConn ice)
{
    const auto it = std::find_if(clients.begin(), clients.end(), [&](const Client& c) { return c.ice == ice; });
    if (it == clients.end())
        return;
    const Client client = *it;
    clients.erase(it);
    // Later: this may run in the notifier's own signal.
    client.readable->setEnabled(false);
    client.readable->deleteLater();
    if (client.sms)
        SmsCleanUp(client.sms);
    IceSetShutdownNegotiation(client.ice, False);
    IceCloseConnection(client.ice);
}

FakeSessionManager::FakeSessionManager() : m_state(std::make_unique<State>())
{
    Q_ASSERT(!s_current);
    if (!initializeOnce())
        return;
    s_current = m_state.get();
    char error[256] = {};
    if (!IceListenForConnections(&m_state->listenCount, &m_state->listenObjs, sizeof error, error)) {
        qWarning("session manager: %s", error);
        return;
    }
    for (int i = 0; i < m_state->listenCount; ++i) {
        IceListenObj object = m_state->listenObjs[i];
        char* id = IceGetListenConnectionString(object);
        const QString address = QString::fromLocal8Bit(id);
        std::free(id);
        // Only this machine's programs reach it: the other transports are not watched.
        if (!address.startsWith(QLatin1String("local/")) || !m_state->address.isEmpty())
            continue;
        IceSetHostBasedAuthProc(object, anyLocalHost);
        m_state->address = address;
        m_state->listening =
            new QSocketNotifier(IceGetListenConnectionNumber(object), QSocketNotifier::Read, &m_state->context);
        QObject::connect(m_state->listening, &QSocketNotifier::activated, &m_state->context,
                         [state = m_state.get(), object] { state->accept(object); });
    }
}

FakeSessionManager::~FakeSessionManager()
{
    while (!m_state->clients.empty())
        m_state->close(m_state->clients.back().ice);
    delete m_state->listening;
    if (m_state->listenObjs)
        IceFreeListenObjs(m_state->listenCount, m_state->listenObjs);
    if (s_current == m_state.get())
        s_current = nullptr;
}

bool FakeSessionManager::isListening() const
{
    return !m_state->address.isEmpty();
}

QString FakeSessionManager::address() const
{
    return m_state->address;
}

qsizetype FakeSessionManager::registered() const
{
    return std::count_if(m_state->clients.begin(), m_state->clients.end(),
                         [](const Client& c) { return c.sms != nullptr; });
}

void FakeSessionManager::die()
{
    for (const Client& client : m_state->clients) {
        if (client.sms) {
            SmsDie(client.sms);
            IceFlush(client.ice);
        }
    }
}
