// Real mouse drags under the desktop session, for tests of drag and drop.
#pragma once

#include "support/Settle.h"

#include <QDrag>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace RealDrag {

// Presses on `at` in `source` and moves past the drag distance, which runs
// the drag until it ends; `during` runs first thing inside the drag's own
// loop, and a drag it leaves running is cancelled after it. True when the
// drag began and `during` ran in it.
[[nodiscard]] inline bool dragFrom(QWidget* source, QPoint at, const std::function<void()>& during)
{
    // A drag leaves work to a later turn of the event loop (Qt's own), and
    // the next one takes no drop until it has run.
    if (!Settle::posted())
        return false;
    bool moving = false;
    bool ran = false;
    QObject guard;
    QTest::mousePress(source, Qt::LeftButton, {}, at);
    // No event loop turns during the moves but the drag's own.
    QTimer::singleShot(0, &guard, [&] {
        if (!moving)
            return;
        ran = true;
        during();
        QTimer::singleShot(0, &guard, [] { QDrag::cancel(); });
    });
    moving = true;
    QTest::mouseMove(source, at + QPoint(4, 4)); // arms a view
    QTest::mouseMove(source, at + QPoint(24, 24));
    moving = false;
    return ran;
}

// Moves to `at` in `target` in two steps, then releases there. The program
// handles each step of a drag over its own windows before the move returns.
inline void releaseOver(QWidget* target, QPoint at)
{
    QTest::mouseMove(target, at - QPoint(10, 0));
    QTest::mouseMove(target, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

} // namespace RealDrag
