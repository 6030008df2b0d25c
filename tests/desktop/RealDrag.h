// Real mouse drags under the desktop session, for tests of drag and drop.
#pragma once

#include <QDrag>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace RealDrag {

// Presses on `at` in `source`, schedules `during` to run inside the drag's
// own loop, then moves past the drag distance, which runs the drag until
// it ends. A watchdog cancels a drag that nothing ends.
inline void dragFrom(QWidget* source, QPoint at, const std::function<void()>& during)
{
    QTest::mousePress(source, Qt::LeftButton, {}, at);
    QTimer::singleShot(300, during);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QDrag::cancel(); });
    watchdog.start(8000);
    QTest::mouseMove(source, at + QPoint(4, 4));
    QTest::mouseMove(source, at + QPoint(24, 24));
    watchdog.stop();
}

// Moves to `at` in `target` in two steps, then releases there.
inline void releaseOver(QWidget* target, QPoint at)
{
    QTest::mouseMove(target, at - QPoint(10, 0));
    QTest::qWait(100);
    QTest::mouseMove(target, at);
    QTest::qWait(100);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

} // namespace RealDrag
