#pragma once

#include <QApplication>

// The program's application object. Qt's quit closes the windows first and
// is dropped when one is still open afterwards: one that refused, or one
// that another's closing opened. The program's quit (its menus, a signal,
// the session manager's end of the session) always ends the event loop.
class Application : public QApplication
{
public:
    using QApplication::QApplication;

protected:
    bool event(QEvent* event) override;
};
