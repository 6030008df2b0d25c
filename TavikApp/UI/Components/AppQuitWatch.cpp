#include "AppQuitWatch.h"

#include "TavikApp/Utils/Scheduler.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool s_quitting = false;

// Sees the application's quit before the windows are asked to close.
class QuitWatch : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            s_quitting = true;
            // Where the event loop goes on after it (a test that takes the
            // quit for itself), the sheets keep their rules again.
            Scheduler::instance().singleShot(QStringLiteral("WindowSheet.quitAttempt"), std::chrono::milliseconds(0),
                                             this, [] { s_quitting = false; });
        }
        return false;
    }
};

} // namespace

namespace AppQuitWatch {

void install()
{
    static QuitWatch* watch = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (!watch) {
        watch = new QuitWatch;
        watch->setParent(app);
    }
    // Installing again puts it first, ahead of filters that might take the
    // quit event for themselves.
    app->installEventFilter(watch);
}

bool quitting()
{
    return s_quitting;
}

} // namespace AppQuitWatch
