// libecal (and GLib with it) before any Qt header: GLib uses the word `signals`.
#include <libecal/libecal.h>

#include "EdsCalendars.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QThread>
#include <QHash>
#include <QRegularExpression>
#include <QtGlobal>

struct EdsCalendars::Impl
{
    ESourceRegistry* registry = nullptr;
    QStringList made; // uids, parents first
    QHash<QString, ECalClient*> clients;
    QString error;

    bool fail(GError* e)
    {
        error = e ? QString::fromUtf8(e->message) : QStringLiteral("unknown failure");
        g_clear_error(&e);
        return false;
    }

    QString create(ESource* source)
    {
        if (!error.isEmpty()) {
            g_object_unref(source);
            return {};
        }
        GList* list = g_list_append(nullptr, source);
        GError* e = nullptr;
        const bool created = e_source_registry_create_sources_sync(registry, list, nullptr, &e);
        g_list_free(list);
        const QString uid = QString::fromUtf8(e_source_get_uid(source));
        g_object_unref(source);
        if (!created) {
            fail(e);
            return {};
        }
        made.append(uid);
        return uid;
    }

    ECalClient* client(const QString& uid)
    {
        if (ECalClient* known = clients.value(uid))
            return known;
        ESource* source = e_source_registry_ref_source(registry, uid.toUtf8().constData());
        if (!source) {
            error = QStringLiteral("no source ") + uid;
            return nullptr;
        }
        // The calendar factory learns of a source made a moment ago from the
        // registry's own signal: until then it answers "No such source".
        GError* e = nullptr;
        EClient* c = nullptr;
        QDeadlineTimer deadline(30'000); // the benchmarks use this too: no QtTest here
        for (;;) {
            c = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr, &e);
            if (c || !e || !g_error_matches(e, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) || deadline.hasExpired())
                break;
            g_clear_error(&e);
            QThread::msleep(50);
        }
        g_object_unref(source);
        if (!c) {
            fail(e);
            return nullptr;
        }
        clients.insert(uid, E_CAL_CLIENT(c));
        return E_CAL_CLIENT(c);
    }
};

EdsCalendars::EdsCalendars() : d(std::make_unique<Impl>())
{
    GError* e = nullptr;
    d->registry = e_source_registry_new_sync(nullptr, &e);
    if (!d->registry)
        d->fail(e);
}

EdsCalendars::~EdsCalendars()
{
    for (ECalClient* c : std::as_const(d->clients))
        g_object_unref(c);
    // Children before their parents.
    for (auto it = d->made.crbegin(); it != d->made.crend(); ++it) {
        if (ESource* source = e_source_registry_ref_source(d->registry, it->toUtf8().constData())) {
            e_source_remove_sync(source, nullptr, nullptr);
            g_object_unref(source);
        }
    }
    g_clear_object(&d->registry);
}

bool EdsCalendars::insideTestSession()
{
    // Set by scripts/headless-session, whose bus runs the daemons on a home of its own.
    return !qEnvironmentVariableIsEmpty("SESSION_HOME");
}

QString EdsCalendars::error() const
{
    return d->error;
}

QString EdsCalendars::addAccount(const QString& title)
{
    ESource* source = e_source_new(nullptr, nullptr, nullptr);
    e_source_set_display_name(source, title.toUtf8().constData());
    return d->create(source);
}

QString EdsCalendars::addCalendar(const QString& title, const QString& backend, const QString& parentUid)
{
    ESource* source = e_source_new(nullptr, nullptr, nullptr);
    e_source_set_display_name(source, title.toUtf8().constData());
    const QString parent = parentUid.isEmpty() ? backend + QStringLiteral("-stub") : parentUid;
    e_source_set_parent(source, parent.toUtf8().constData());
    auto* ext = static_cast<ESourceBackend*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
    e_source_backend_set_backend_name(ext, backend.toUtf8().constData());
    return d->create(source);
}

QString EdsCalendars::addMailIdentity(const QString& address)
{
    ESource* source = e_source_new(nullptr, nullptr, nullptr);
    e_source_set_display_name(source, address.toUtf8().constData());
    auto* ext = static_cast<ESourceMailIdentity*>(e_source_get_extension(source, E_SOURCE_EXTENSION_MAIL_IDENTITY));
    e_source_mail_identity_set_address(ext, address.toUtf8().constData());
    return d->create(source);
}

bool EdsCalendars::addEvents(const QString& calendarUid, const QStringList& vevents)
{
    ECalClient* client = d->error.isEmpty() ? d->client(calendarUid) : nullptr;
    if (!client)
        return false;
    static const QRegularExpression tzid(QStringLiteral("TZID=([^:;]+)"));
    GError* e = nullptr;
    GSList* comps = nullptr;
    const auto failWith = [&](const QString& why) {
        g_slist_free_full(comps, g_object_unref);
        d->error = why;
        return false;
    };
    for (const QString& text : vevents) {
        QString ics = text;
        // A zone is named as the desktop's own calendars name it: libical's
        // builtin TZID, whose definition goes to the calendar first.
        for (auto it = tzid.globalMatch(text); it.hasNext();) {
            const QString location = it.next().captured(1);
            ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(location.toUtf8().constData());
            if (!zone)
                return failWith(QStringLiteral("no builtin zone ") + location);
            if (!e_cal_client_add_timezone_sync(client, zone, nullptr, &e)) {
                g_slist_free_full(comps, g_object_unref);
                return d->fail(e);
            }
            ics.replace(QStringLiteral("TZID=") + location,
                        QStringLiteral("TZID=") + QString::fromUtf8(i_cal_timezone_get_tzid(zone)));
        }
        ics.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        ICalComponent* comp = i_cal_component_new_from_string((ics + QStringLiteral("\r\n")).toUtf8().constData());
        if (!comp)
            return failWith(QStringLiteral("not an event: ") + text);
        comps = g_slist_append(comps, comp);
    }
    const bool created = e_cal_client_create_objects_sync(client, comps, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &e);
    g_slist_free_full(comps, g_object_unref);
    return created || d->fail(e);
}

void EdsCalendars::removeAllRemovable()
{
    if (!d->registry)
        return;
    GList* sources = e_source_registry_list_sources(d->registry, nullptr);
    for (GList* l = sources; l; l = l->next) {
        auto* source = E_SOURCE(l->data);
        if (e_source_get_removable(source) && !d->made.contains(QString::fromUtf8(e_source_get_uid(source))))
            e_source_remove_sync(source, nullptr, nullptr);
    }
    g_list_free_full(sources, g_object_unref);
}
