// libecal (and GLib with it) before any Qt header: see EdsThread.h.
#include <libecal/libecal.h>

#include "EdsThread.h"

#include "EdsCalendarStore.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikApp/Utils/UrlText.h"

#include <QCoro/QCoroSignal>
#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QTimeZone>

using namespace Qt::StringLiterals;

const QString EdsCalendarStore::accessGrantedKey = u"calendarAccessGranted"_s;

namespace {

// The source registry's bus name in EDS 3.46 (Debian 12).
constexpr const char* kRegistryBusName = "org.gnome.evolution.dataserver.Sources5";
constexpr const char* kDiedKey = "tavik-backend-died";

template <typename T>
struct Outcome
{
    T value{};
    std::optional<QString> error;
};

QString takeMessage(GError*& error)
{
    const QString message = error ? QString::fromUtf8(error->message) : u"알 수 없는 오류"_s;
    g_clear_error(&error);
    return message;
}

// libical and libedataserver hand out borrowed strings that the next call may
// free: every one is copied at once.
std::optional<QString> copied(const char* text)
{
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

std::optional<QString> taken(gchar* text)
{
    std::optional<QString> out = copied(text);
    g_free(text);
    return out;
}

QString bareAddress(QString address)
{
    if (address.startsWith(u"mailto:"_s, Qt::CaseInsensitive))
        address.remove(0, 7);
    return address.trimmed().toLower();
}

CalendarInfo::Kind kindOf(const QString& backend)
{
    if (backend == u"contacts"_s)
        return CalendarInfo::Kind::birthday;
    if (backend == u"webcal"_s || backend == u"weather"_s)
        return CalendarInfo::Kind::subscription;
    if (backend == u"local"_s)
        return CalendarInfo::Kind::local;
    return CalendarInfo::Kind::server;
}

QDateTime instant(ICalTime* time, ICalTimezone* localZone)
{
    ICalTimezone* zone = i_cal_time_is_utc(time) ? i_cal_timezone_get_utc_timezone() : i_cal_time_get_timezone(time);
    // Dates and floating times are the user's local time.
    if (!zone || i_cal_time_is_date(time))
        zone = localZone;
    return QDateTime::fromSecsSinceEpoch(qint64(i_cal_time_as_timet_with_zone(time, zone)), Qt::UTC);
}

struct InstanceSink
{
    QList<CalendarEvent>* out;
    QString calendarTitle;
    const QSet<QString>* myAddresses;
    ICalTimezone* localZone;
};

template <typename Visit>
void eachProperty(ICalComponent* comp, ICalPropertyKind kind, Visit visit)
{
    ICalProperty* prop = i_cal_component_get_first_property(comp, kind);
    while (prop) {
        visit(prop);
        ICalProperty* next = i_cal_component_get_next_property(comp, kind);
        g_object_unref(prop);
        prop = next;
    }
}

gboolean takeInstance(ICalComponent* comp, ICalTime* start, ICalTime* end, gpointer data, GCancellable*, GError**)
{
    auto* sink = static_cast<InstanceSink*>(data);
    CalendarEvent event;
    event.identifier = copied(i_cal_component_get_uid(comp));
    if (event.identifier && event.identifier->isEmpty())
        event.identifier.reset();
    event.title = copied(i_cal_component_get_summary(comp));
    event.start = instant(start, sink->localZone);
    event.end = instant(end, sink->localZone);
    event.isAllDay = i_cal_time_is_date(start);
    event.location = copied(i_cal_component_get_location(comp));
    event.notes = copied(i_cal_component_get_description(comp));
    eachProperty(comp, I_CAL_URL_PROPERTY, [&](ICalProperty* prop) {
        if (!event.url)
            event.url = urlFromText(copied(i_cal_property_get_url(prop)));
    });
    eachProperty(comp, I_CAL_ATTENDEE_PROPERTY, [&](ICalProperty* prop) {
        CalendarEvent::Participant participant;
        participant.url = QUrl(copied(i_cal_property_get_attendee(prop)).value_or(QString()));
        participant.name = taken(i_cal_property_get_parameter_as_string(prop, "CN"));
        if (participant.name && participant.name->isEmpty())
            participant.name.reset();
        event.attendees.append(participant);
    });
    eachProperty(comp, I_CAL_ORGANIZER_PROPERTY, [&](ICalProperty* prop) {
        if (!event.organizerIsCurrentUser) {
            const QString address = bareAddress(copied(i_cal_property_get_organizer(prop)).value_or(QString()));
            event.organizerIsCurrentUser = !address.isEmpty() && sink->myAddresses->contains(address);
        }
    });
    event.calendarTitle = sink->calendarTitle;
    sink->out->append(event);
    return true;
}

// What the jobs keep between calls: the registry and one connected client
// per calendar (data is read afresh on every call). Lives on the EDS thread.
class Backend
{
public:
    void release()
    {
        for (ECalClient* client : std::as_const(m_clients))
            g_object_unref(client);
        m_clients.clear();
        g_clear_object(&m_registry);
    }

    // The registry answers on the bus; it is started by activation when needed.
    bool connect(GCancellable* cancellable, QString* message)
    {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
        if (!bus) {
            *message = takeMessage(error);
            return false;
        }
        // A registry made on a bus without the daemon would just list nothing.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
            g_variant_new("(su)", kRegistryBusName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
            cancellable, &error);
        g_object_unref(bus);
        if (!reply) {
            *message = takeMessage(error);
            return false;
        }
        g_variant_unref(reply);
        if (m_registry)
            return true;
        m_registry = e_source_registry_new_sync(cancellable, &error);
        if (!m_registry) {
            *message = takeMessage(error);
            return false;
        }
        return true;
    }

    QList<CalendarInfo> calendars()
    {
        QList<CalendarInfo> out;
        QSet<QString> listed;
        GList* sources = e_source_registry_list_enabled(m_registry, E_SOURCE_EXTENSION_CALENDAR);
        for (GList* l = sources; l; l = l->next) {
            auto* source = E_SOURCE(l->data);
            CalendarInfo info;
            info.identifier = copied(e_source_get_uid(source)).value_or(QString());
            info.title = taken(e_source_dup_display_name(source)).value_or(QString());
            if (const std::optional<QString> parentUid = taken(e_source_dup_parent(source))) {
                if (ESource* parent = e_source_registry_ref_source(m_registry, parentUid->toUtf8().constData())) {
                    info.sourceTitle = taken(e_source_dup_display_name(parent));
                    g_object_unref(parent);
                }
            }
            auto* backend = static_cast<ESourceBackend*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
            info.kind = kindOf(taken(e_source_backend_dup_backend_name(backend)).value_or(QString()));
            listed.insert(info.identifier);
            out.append(info);
        }
        g_list_free_full(sources, g_object_unref);
        // Clients of calendars that went away are let go.
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            if (listed.contains(it.key())) {
                ++it;
            } else {
                g_object_unref(it.value());
                it = m_clients.erase(it);
            }
        }
        return out;
    }

    Outcome<QList<CalendarEvent>> events(qint64 start, qint64 end, const QList<CalendarInfo>& calendars,
                                         const QByteArray& zoneId, GCancellable* cancellable)
    {
        Outcome<QList<CalendarEvent>> outcome;
        ICalTimezone* localZone = zoneId == "UTC" ? nullptr : i_cal_timezone_get_builtin_timezone(zoneId.constData());
        if (!localZone)
            localZone = i_cal_timezone_get_utc_timezone();
        const QSet<QString> mine = identityAddresses();
        int failed = 0;
        for (const CalendarInfo& calendar : calendars) {
            if (g_cancellable_is_cancelled(cancellable))
                break;
            QString message;
            ECalClient* client = clientFor(calendar.identifier, cancellable, &message);
            if (!client) {
                qCWarning(lcCalendar) << "calendar" << calendar.identifier << "not read:" << message;
                if (++failed == 1)
                    outcome.error = message;
                continue;
            }
            e_cal_client_set_default_timezone(client, localZone);
            QSet<QString> myAddresses = mine;
            gchar* own = nullptr;
            if (e_client_get_backend_property_sync(E_CLIENT(client), E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, &own,
                                                   cancellable, nullptr)) {
                const QString address = bareAddress(taken(own).value_or(QString()));
                if (!address.isEmpty())
                    myAddresses.insert(address);
            }
            InstanceSink sink{&outcome.value, calendar.title, &myAddresses, localZone};
            e_cal_client_generate_instances_sync(client, time_t(start), time_t(end), cancellable, takeInstance, &sink);
        }
        if (g_cancellable_is_cancelled(cancellable))
            outcome.error = u"캘린더 읽기가 취소되었습니다."_s;
        else if (failed < calendars.size())
            outcome.error.reset(); // one calendar out of reach does not hide the others
        return outcome;
    }

private:
    QSet<QString> identityAddresses() const
    {
        QSet<QString> out;
        GList* identities = e_source_registry_list_enabled(m_registry, E_SOURCE_EXTENSION_MAIL_IDENTITY);
        for (GList* l = identities; l; l = l->next) {
            auto* ext = static_cast<ESourceMailIdentity*>(
                e_source_get_extension(E_SOURCE(l->data), E_SOURCE_EXTENSION_MAIL_IDENTITY));
            const QString address = bareAddress(taken(e_source_mail_identity_dup_address(ext)).value_or(QString()));
            if (!address.isEmpty())
                out.insert(address);
        }
        g_list_free_full(identities, g_object_unref);
        return out;
    }

    ECalClient* clientFor(const QString& uid, GCancellable* cancellable, QString* message)
    {
        if (ECalClient* known = m_clients.value(uid)) {
            if (!g_object_get_data(G_OBJECT(known), kDiedKey))
                return known;
            g_object_unref(known);
            m_clients.remove(uid);
        }
        ESource* source = e_source_registry_ref_source(m_registry, uid.toUtf8().constData());
        if (!source) {
            *message = u"캘린더가 더 이상 없습니다: "_s + uid;
            return nullptr;
        }
        GError* error = nullptr;
        // (guint32)-1: do not wait for "connected", which local calendars never report.
        EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), cancellable,
                                                    &error);
        g_object_unref(source);
        if (!client) {
            *message = takeMessage(error);
            return nullptr;
        }
        g_signal_connect(client, "backend-died",
                         G_CALLBACK(+[](EClient* c, gpointer) { g_object_set_data(G_OBJECT(c), kDiedKey, c); }),
                         nullptr);
        m_clients.insert(uid, E_CAL_CLIENT(client));
        return E_CAL_CLIENT(client);
    }

    ESourceRegistry* m_registry = nullptr;
    QHash<QString, ECalClient*> m_clients;
};

// Waits for a job without blocking the main thread, at most `bound`.
template <typename T>
QCoro::Task<T> outcomeOf(EdsThread::Pending<T> pending, std::chrono::milliseconds bound)
{
    if (!pending.future.isFinished()) {
        QFutureWatcher<T> watcher;
        watcher.setFuture(pending.future);
        const auto finished = co_await qCoro(&watcher, &QFutureWatcherBase::finished, bound);
        if (!finished) {
            g_cancellable_cancel(pending.cancellable.get());
            throw CalendarStoreError(u"캘린더 저장소가 %1초 안에 응답하지 않았습니다."_s.arg(bound.count() / 1000.0));
        }
    }
    if (pending.future.resultCount() == 0)
        throw CalendarStoreError(u"캘린더 읽기가 취소되었습니다."_s);
    co_return pending.future.result();
}

} // namespace

struct EdsCalendarStore::Impl
{
    explicit Impl(std::chrono::milliseconds bound)
        : bound(bound), backend(std::make_shared<Backend>()), thread([b = backend] { b->release(); })
    {
    }

    std::chrono::milliseconds bound;
    std::shared_ptr<Backend> backend;
    EdsThread thread;
};

EdsCalendarStore::EdsCalendarStore(std::chrono::milliseconds bound) : d(std::make_unique<Impl>(bound)) {}

EdsCalendarStore::~EdsCalendarStore() = default;

CalendarAuthorizationStatus EdsCalendarStore::authorizationStatus()
{
    return UserDefaults::string(accessGrantedKey) == u"true"_s ? CalendarAuthorizationStatus::fullAccess
                                                                : CalendarAuthorizationStatus::notDetermined;
}

QCoro::Task<CalendarAccessAnswer> EdsCalendarStore::requestFullAccess()
{
    auto pending = d->thread.run<Outcome<bool>>([backend = d->backend](GCancellable* cancellable) {
        Outcome<bool> outcome;
        QString message;
        outcome.value = backend->connect(cancellable, &message);
        if (!outcome.value)
            outcome.error = message;
        return outcome;
    });
    CalendarAccessAnswer answer;
    try {
        const Outcome<bool> outcome = co_await outcomeOf(pending, d->bound);
        answer.granted = outcome.value;
        answer.error = outcome.error;
    } catch (const CalendarStoreError& e) {
        answer.error = e.description();
    }
    if (answer.granted)
        UserDefaults::setString(accessGrantedKey, u"true"_s);
    co_return answer;
}

QCoro::Task<QList<CalendarInfo>> EdsCalendarStore::calendars()
{
    auto pending = d->thread.run<Outcome<QList<CalendarInfo>>>([backend = d->backend](GCancellable* cancellable) {
        Outcome<QList<CalendarInfo>> outcome;
        QString message;
        if (backend->connect(cancellable, &message))
            outcome.value = backend->calendars();
        else
            outcome.error = message;
        return outcome;
    });
    const Outcome<QList<CalendarInfo>> outcome = co_await outcomeOf(pending, d->bound);
    if (outcome.error)
        throw CalendarStoreError(*outcome.error);
    co_return outcome.value;
}

QCoro::Task<QList<CalendarEvent>> EdsCalendarStore::events(QDateTime start, QDateTime end,
                                                           QList<CalendarInfo> calendars)
{
    const qint64 from = start.toSecsSinceEpoch();
    const qint64 to = end.toSecsSinceEpoch();
    const QByteArray zoneId = QTimeZone::systemTimeZoneId();
    auto pending = d->thread.run<Outcome<QList<CalendarEvent>>>(
        [backend = d->backend, from, to, calendars, zoneId](GCancellable* cancellable) {
            QString message;
            if (!backend->connect(cancellable, &message))
                return Outcome<QList<CalendarEvent>>{{}, message};
            return backend->events(from, to, calendars, zoneId, cancellable);
        });
    const Outcome<QList<CalendarEvent>> outcome = co_await outcomeOf(pending, d->bound);
    if (outcome.error)
        throw CalendarStoreError(*outcome.error);
    co_return outcome.value;
}
