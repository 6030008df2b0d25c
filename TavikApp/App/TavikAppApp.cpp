#include "TavikAppApp.h"

#include <QApplication>

namespace TavikAppApp {

int run(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavik-app"));
    QApplication::setOrganizationName(QStringLiteral("tavik-app"));
    return 0;
}

} // namespace TavikAppApp
