#pragma once

// The report screens' tests: a central state on a real store file whose day
// holds one session, its AI on a loopback stand-in, its calendar without
// access, in Seoul's time.
#include "ai/AiTestSupport.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/ScriptedCalendarStore.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/DailyReportController.h"

namespace reportWorld {

using namespace Qt::StringLiterals;

inline const QTimeZone seoul("Asia/Seoul");
// Monday 14 December 2026, the automatic report's default time.
inline const QDateTime mondayAtHalfPastFive = QDateTime(QDate(2026, 12, 14), QTime(17, 30), seoul).toUTC();
inline const QString firstReport =
    u"## 오늘 한 일\n\n| 작업 | 시간 |\n|---|---|\n| API 연동 | 1시간 |\n\n  <b>끝</b>"_s;

// A central state on a store file holding one session of the day, its AI
// on a stand-in answering `answer` (unless told otherwise), its calendar
// without access; a fake clock on Monday 17:30.
struct ReportWorld
{
    explicit ReportWorld(const QString& answer = firstReport)
    {
        AiTest::setKey("test-key");
        ai.setDefaultAnswer({.body = AiTest::answer(answer)});
        store = openStore();
        {
            RecordContext ctx(*store);
            const QDateTime nine = QDateTime(QDate(2026, 12, 14), QTime(9, 0), seoul).toUTC();
            ctx.insert(ActivitySessionModel::make(ActivitySession::make(u"Chrome"_s, std::nullopt, u"work.example"_s,
                                                                        u"Plan"_s, nine, nine.addSecs(3600))));
            if (!ctx.save())
                qFatal("store not saved");
        }
        state.attach(*store);
    }

    TempHome home{"Asia/Seoul"};
    FakeClock clock{mondayAtHalfPastFive};
    FakeScheduler scheduler{&clock};
    TestBackend ai;
    AIService service{ai.originUrl()};
    std::unique_ptr<CalendarService> calendar = [] {
        auto calendarStore = std::make_unique<ScriptedCalendarStore>();
        calendarStore->status = CalendarAuthorizationStatus::denied;
        return std::make_unique<CalendarService>(std::move(calendarStore));
    }();
    std::unique_ptr<RecordStore> store;
    AppState state{{.ai = &service, .calendar = calendar.get()}};
};

} // namespace reportWorld
