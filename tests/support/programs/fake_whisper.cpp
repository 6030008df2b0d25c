// Stands in for the Whisper command-line tools in tests; installed under
// their names ("mlx_whisper", "whisper-cli", "whisper"). It logs each run
// (name, arguments, PATH, environment, pid, the input WAV's header and level
// (rmsDb) and its folder's mode) as one
// JSON line to $FAKE_WHISPER_DIR/runs.jsonl and follows
// $FAKE_WHISPER_DIR/script.json:
//   "text"          transcript written where the tool would write it (default "회의 내용")
//   "writeTxt"      false: write no .txt file
//   "exitStatus"    exit status (default 0)
//   "runSeconds"    sleep this long before finishing
//   "waitForFile"   run until this file exists
//   "stdoutBytes", "stderrBytes"   filler bytes for each stream
//   "wroteFile"     made once the filler and the error text are written
//   "stderrText"    text for standard error; "stderrHex": raw bytes, in hex
//   "ignoreSigterm" true: SIGTERM does nothing
//   "devNull"       true: the filler bytes go to /dev/null instead
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QThread>
#include <QtEndian>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0)
            return;
        data += n;
        size -= n;
    }
}

void writeFiller(int fd, qint64 count, char fill)
{
    const QByteArray block(65536, fill);
    while (count > 0) {
        const qint64 n = std::min<qint64>(count, block.size());
        writeAll(fd, block.constData(), n);
        count -= n;
    }
}

QJsonObject wavHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(44);
    if (header.size() < 44)
        return {{u"size"_s, double(file.size())}};
    // The level of the 16-bit samples after the canonical header, in dBFS.
    const QByteArray samples = file.readAll();
    double sum = 0;
    const qsizetype count = samples.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        const double x = qFromLittleEndian<qint16>(samples.constData() + 2 * i) / 32768.0;
        sum += x * x;
    }
    const double rms = count > 0 ? std::sqrt(sum / double(count)) : 0;
    return {{u"size"_s, double(file.size())},
            {u"sampleRate"_s, double(qFromLittleEndian<quint32>(header.constData() + 24))},
            {u"byteRate"_s, double(qFromLittleEndian<quint32>(header.constData() + 28))},
            {u"data"_s, QString::fromLatin1(header.mid(36, 4))},
            {u"rmsDb"_s, rms > 0 ? 20 * std::log10(rms) : -160.0}};
}

// Where the tool would write its text file.
QString outputFile(const QStringList& args)
{
    const auto valueOf = [&](const QString& option) {
        const qsizetype i = args.indexOf(option);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    if (const QString base = valueOf(u"-of"_s); !base.isEmpty())
        return base + u".txt"_s;
    QString folder = valueOf(u"--output-dir"_s);
    if (folder.isEmpty())
        folder = valueOf(u"--output_dir"_s);
    if (folder.isEmpty() || args.isEmpty())
        return {};
    return folder + u'/' + QFileInfo(args.first()).completeBaseName() + u".txt"_s;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const QString control = qEnvironmentVariable("FAKE_WHISPER_DIR");

    QJsonObject script;
    if (QFile file(control + u"/script.json"_s); file.open(QIODevice::ReadOnly))
        script = QJsonDocument::fromJson(file.readAll()).object();
    if (script.value(u"ignoreSigterm"_s).toBool())
        std::signal(SIGTERM, SIG_IGN);

    QJsonObject environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        environment.insert(key, system.value(key));
    QJsonObject run{{u"name"_s, QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()},
                    {u"argv0"_s, QString::fromLocal8Bit(argv[0])},
                    {u"args"_s, QJsonArray::fromStringList(args)},
                    {u"path"_s, system.value(u"PATH"_s)},
                    {u"hasPath"_s, system.contains(u"PATH"_s)},
                    {u"environment"_s, environment},
                    {u"pid"_s, double(::getpid())}};
    for (const QString& arg : args) {
        if (arg.endsWith(u"input.wav"_s)) {
            run.insert(u"wav"_s, wavHeader(arg));
            struct stat folder {};
            if (::stat(QFile::encodeName(QFileInfo(arg).path()).constData(), &folder) == 0)
                run.insert(u"workFolderMode"_s, double(folder.st_mode & 07777));
        }
    }
    if (!control.isEmpty()) {
        QFile log(control + u"/runs.jsonl"_s);
        if (log.open(QIODevice::Append))
            log.write(QJsonDocument(run).toJson(QJsonDocument::Compact) + '\n');
    }

    const bool devNull = script.value(u"devNull"_s).toBool();
    const int sink = devNull ? ::open("/dev/null", O_WRONLY) : -1;
    writeFiller(devNull ? sink : STDOUT_FILENO, qint64(script.value(u"stdoutBytes"_s).toDouble()), 'o');
    writeFiller(devNull ? sink : STDERR_FILENO, qint64(script.value(u"stderrBytes"_s).toDouble()), 'e');
    const QByteArray errorText = script.contains(u"stderrHex"_s)
        ? QByteArray::fromHex(script.value(u"stderrHex"_s).toString().toLatin1())
        : script.value(u"stderrText"_s).toString().toUtf8();
    writeAll(STDERR_FILENO, errorText.constData(), errorText.size());
    if (const QString wrote = script.value(u"wroteFile"_s).toString(); !wrote.isEmpty()) {
        QFile mark(wrote);
        (void)mark.open(QIODevice::WriteOnly);
    }

    if (const double seconds = script.value(u"runSeconds"_s).toDouble(); seconds > 0)
        QThread::msleep(quint64(seconds * 1000));
    if (const QString wait = script.value(u"waitForFile"_s).toString(); !wait.isEmpty()) {
        while (!QFileInfo::exists(wait))
            QThread::msleep(20);
    }

    const QString output = outputFile(args);
    if (script.value(u"writeTxt"_s).toBool(true) && !output.isEmpty()) {
        QFile file(output);
        if (file.open(QIODevice::WriteOnly))
            file.write(script.value(u"text"_s).toString(u"회의 내용"_s).toUtf8());
    }
    return script.value(u"exitStatus"_s).toInt(0);
}
