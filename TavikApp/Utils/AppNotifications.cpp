#include "AppNotifications.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::StringLiterals;

QString AppNotifications::text(Name name)
{
    switch (name) {
    case Name::quickAddTask: return u"tavik-app.quickAddTask"_s;
    case Name::toggleActiveTask: return u"tavik-app.toggleActiveTask"_s;
    case Name::openGlobalSearch: return u"tavik-app.openGlobalSearch"_s;
    case Name::openIllustrations: return u"tavik-app.openIllustrations"_s;
    case Name::openSettings: return u"tavik-app.openSettings"_s;
    }
    return {};
}

AppNotifications::AppNotifications(QObject* parent) : QObject(parent) {}

AppNotifications& AppNotifications::shared()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    static AppNotifications* const instance = new AppNotifications(QCoreApplication::instance());
    return *instance;
}

void AppNotifications::post(Name name)
{
    AppNotifications& center = shared();
    switch (name) {
    case Name::quickAddTask: Q_EMIT center.quickAddTask(); break;
    case Name::toggleActiveTask: Q_EMIT center.toggleActiveTask(); break;
    case Name::openGlobalSearch: Q_EMIT center.openGlobalSearch(); break;
    case Name::openIllustrations: Q_EMIT center.openIllustrations(); break;
    case Name::openSettings: Q_EMIT center.openSettings(); break;
    }
    Q_EMIT center.posted(name);
}
