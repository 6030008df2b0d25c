#include "WindowSheet.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include "TavikApp/Utils/Scheduler.h"
#include <QVBoxLayout>

namespace {

// Sees the application's quit before the windows are asked to close.
class QuitWatch : public QObject
{
public:
    static inline bool quitting = false;

    static void install()
    {
        static QuitWatch* watch = nullptr;
        if (!watch && QCoreApplication::instance()) {
            watch = new QuitWatch;
            watch->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            quitting = true;
            // A quit that another window stops leaves the sheets as they were.
            Scheduler::instance().singleShot(QStringLiteral("WindowSheet.quitAttempt"), std::chrono::milliseconds(0),
                                             this, [] { quitting = false; });
        }
        return false;
    }
};

} // namespace

WindowSheet::WindowSheet(QWidget* content, QWidget* parent)
    : QDialog(parent)
    , m_content(content)
{
    QuitWatch::install();
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void WindowSheet::reject()
{
    // Esc does not dismiss a sheet.
}

void WindowSheet::closeEvent(QCloseEvent* event)
{
    // Refused, except while the application quits: it closes every window
    // first and gives up when one refuses.
    if (QuitWatch::quitting)
        event->accept();
    else
        event->ignore();
}

bool WindowSheet::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_onActivated)
        m_onActivated();
    return QDialog::event(event);
}
