#pragma once

// The Today page over the central state on a real store file in Seoul
// (TodayFixture's day), pushing to a test backend.
#include "today/TodayFixture.h"

#include "support/BackendFixtures.h"
#include "support/Settle.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikMetricPill.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Dashboard/TodayView.h"

#include <QApplication>
#include <QNetworkAccessManager>

namespace TodayTest {

struct ViewBench : Bench
{
    TestBackend backend;
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    std::unique_ptr<CalendarService> calendar = denyingCalendar();
    AppState state{{.api = &api}};
    std::unique_ptr<TodayView> view;
    ViewBench()
    {
        backend.setDefaultAnswer({.body = "{}"});
        backend.setAnswer("POST", u"/api/work-punches"_s, {.body = BackendFixtures::bytes(u"WorkPunchPayload"_s)});
        state.attach(*store);
        view = std::make_unique<TodayView>(state, *state.recordContext(), calendar.get(), &api);
    }
    ~ViewBench()
    {
        view.reset();
        if (!Settle::pushes({&backend}))
            qWarning("pushes still under way");
    }
    void commit()
    {
        QVERIFY(context.save());
        view->todayState().flush();
    }
    void show(int width)
    {
        view->resize(width, 1400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QApplication::processEvents();
    }
    QRect frameOf(TodayView::Slot slot) const
    {
        QWidget* p = view->panel(slot);
        return QRect(p->mapTo(view.get(), QPoint(0, 0)), p->size());
    }
};

inline QStringList values(const QList<TavikMetricPill*>& pills)
{
    QStringList out;
    for (auto* p : pills)
        out.append(p->valueLabel()->text());
    return out;
}

} // namespace TodayTest
