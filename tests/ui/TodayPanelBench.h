#pragma once

#include "today/TodayFixture.h"

#include "support/ScriptedCalendarStore.h"
#include "support/Settle.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Dashboard/TodayView.h"

#include <QNetworkAccessManager>

// The dashboard over a real store file, a scripted calendar reader and a
// loopback backend for the pushes of the central state's operations.
struct TodayPanelBench : TodayTest::Bench
{
    TestBackend backend;
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    ScriptedCalendarStore* calendarStore = nullptr;
    std::unique_ptr<CalendarService> calendar;
    AppState state;
    std::unique_ptr<TodayView> view;

    explicit TodayPanelBench(CalendarAuthorizationStatus status = CalendarAuthorizationStatus::denied,
                             WorkspaceSyncSource* workspace = nullptr)
        : calendar(scriptedCalendar(status, &calendarStore))
        , state({.api = &api, .calendar = calendar.get(), .workspaceSync = workspace})
    {
        calendar->refreshAuthorizationStatus();
        backend.setDefaultAnswer({.body = "{}"});
        state.attach(*store);
    }
    static std::unique_ptr<CalendarService> scriptedCalendar(CalendarAuthorizationStatus status,
                                                             ScriptedCalendarStore** store)
    {
        auto scripted = std::make_unique<ScriptedCalendarStore>();
        scripted->status = status;
        *store = scripted.get();
        return std::make_unique<CalendarService>(std::move(scripted));
    }

    ~TodayPanelBench()
    {
        view.reset();
        if (!Settle::pushes({&backend}))
            qWarning("pushes still under way");
    }
    TodayView& open()
    {
        view = std::make_unique<TodayView>(state, *state.recordContext(), calendar.get(), &api);
        return *view;
    }
    template <typename Panel>
    Panel* panel(TodayView::Slot slot) const
    {
        return view->panel(slot)->content()->findChild<Panel*>();
    }
    // Saves this bench's records; the page's state sees them through the store.
    void commit()
    {
        QVERIFY(context.save());
        view->todayState().flush();
    }
    void webEvent(const QString& key, const QString& title, const QDateTime& start, const QDateTime& end)
    {
        context.insert(WebCalendarEventModel::make(key, title, start, end, std::nullopt, {}, std::nullopt, false,
                                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    }
};
