#pragma once

// How the suite waits: for a condition, never for a time, and long enough
// for a busy two-core machine. tests/CMakeLists.txt includes this header
// ahead of every test source, so the QTRY_* forms without a time-out of
// their own wait up to TestWait::eventuallyMs (Qt's default is 5 s).
//
//   QTRY_COMPARE(backend.requests(u"/api/tasks"_s).size(), 2);  // up to 30 s
//   QVERIFY(TestWait::until([&] { return spy.count() == 1; }));
//
// A test that asserts that something did NOT happen first awaits a marker
// that follows it (a later request of the same chain, a signal sent after
// it), never a pause.

#include <QTest>
#include <utility>

namespace TestWait {

inline constexpr int eventuallyMs = 30'000;

// True once `predicate` holds; false after `timeoutMs` of turning the event loop.
template <typename Predicate>
[[nodiscard]] bool until(Predicate&& predicate, int timeoutMs = eventuallyMs)
{
    return QTest::qWaitFor(std::forward<Predicate>(predicate), timeoutMs);
}

} // namespace TestWait

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestWait::eventuallyMs)
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, TestWait::eventuallyMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestWait::eventuallyMs)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, TestWait::eventuallyMs)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, TestWait::eventuallyMs)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, TestWait::eventuallyMs)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, TestWait::eventuallyMs)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, TestWait::eventuallyMs)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, TestWait::eventuallyMs)
