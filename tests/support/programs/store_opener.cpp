// Opens the program's store on the file given as the only argument once a
// line arrives on standard input (so many openers can start at one moment),
// saves one task, and prints "file" or "memory", then the store's lines.
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::string go;
    std::getline(std::cin, go);
    QStringList log;
    auto store = TavikAppContainer::build(QString::fromLocal8Bit(argv[1]), [&](const QString& l) { log.append(l); });
    RecordContext ctx(*store);
    ctx.insert(TaskModel::make(QStringLiteral("from %1").arg(QCoreApplication::applicationPid())));
    QString error;
    const bool saved = ctx.save(&error);
    std::printf("%s %s\n", store->isInMemory() ? "memory" : "file", saved ? "saved" : qPrintable(error));
    for (const QString& line : std::as_const(log))
        std::printf("%s\n", qPrintable(line));
    return 0;
}
