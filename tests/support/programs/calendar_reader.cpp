// Reads the calendar the way the dashboard does, on whatever bus
// DBUS_SESSION_BUS_ADDRESS names, with one stored web row running now.
// Prints one JSON object: "authorized", "lastError", "meetings" (ids).
// Modes: "request" (asks for access), "today" (access already remembered,
// then today's meetings). Optional second argument: the store's bound in ms.
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/Services/Calendar/EdsCalendarStore.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

namespace {

// Runs the reader as the dashboard would, from the event loop, then ends it.
QCoro::Task<void> readAndQuit(QByteArray mode, std::chrono::milliseconds bound, RecordContext* context)
{
    QJsonObject out;
    {
        CalendarService service(std::make_unique<EdsCalendarStore>(bound));
        if (mode == "request") {
            co_await service.requestAccess();
        } else {
            UserDefaults::setString(EdsCalendarStore::accessGrantedKey, QStringLiteral("true"));
            service.refreshAuthorizationStatus();
            QJsonArray ids;
            const QList<Meeting> meetings = co_await service.todaysEvents(context);
            for (const Meeting& m : meetings)
                ids.append(m.id);
            out.insert(QStringLiteral("meetings"), ids);
        }
        out.insert(QStringLiteral("authorized"), service.authorized());
        if (service.lastError())
            out.insert(QStringLiteral("lastError"), *service.lastError());
    }
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("today");
    const std::chrono::milliseconds bound(argc > 2 ? QByteArray(argv[2]).toLongLong()
                                                   : EdsCalendarStore::defaultBound.count());

    QString error;
    auto store = RecordStore::openInMemory(TavikAppContainer::schema(), &error);
    if (!store)
        qFatal("no store: %s", qPrintable(error));
    RecordContext context(*store);
    const QDateTime now = Clock::now();
    context.insert(WebCalendarEventModel::make(QStringLiteral("web:now"), QStringLiteral("Client call"),
                                               now.addSecs(-600), now.addSecs(1200), std::nullopt, {}, std::nullopt,
                                               false, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    QTimer::singleShot(0, [&] { readAndQuit(mode, bound, &context); });
    return app.exec();
}
