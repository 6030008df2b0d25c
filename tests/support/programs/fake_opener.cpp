// Stands in for the desktop's opener (installed as "xdg-open" first on PATH)
// in tests: appends one JSON line per run to $FAKE_OPENER_LOG with its
// arguments and its whole environment, and exits 0. With $FAKE_OPENER_HOLD
// (a FIFO) it then runs on until the test has written to it and closed it,
// as a real opener does while it starts the browser.
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char* argv[])
{
    const QByteArray log = qgetenv("FAKE_OPENER_LOG");
    if (log.isEmpty()) {
        std::fprintf(stderr, "fake_opener: FAKE_OPENER_LOG is not set\n");
        return 2;
    }
    QJsonArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QJsonArray environment;
    for (char** entry = environ; *entry; ++entry)
        environment.append(QString::fromLocal8Bit(*entry));
    const QJsonObject run{{QStringLiteral("arguments"), arguments}, {QStringLiteral("environment"), environment}};
    QFile file(QString::fromLocal8Bit(log));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return 3;
    file.write(QJsonDocument(run).toJson(QJsonDocument::Compact) + '\n');
    file.close();
    if (const QByteArray hold = qgetenv("FAKE_OPENER_HOLD"); !hold.isEmpty()) {
        const int fd = ::open(hold.constData(), O_RDONLY | O_CLOEXEC);
        char byte = 0;
        while (fd >= 0 && ::read(fd, &byte, 1) > 0) {
        }
    }
    return 0;
}
