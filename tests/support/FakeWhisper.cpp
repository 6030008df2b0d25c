#include "FakeWhisper.h"

#include "TestConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

FakeWhisper::FakeWhisper()
{
    qputenv("FAKE_WHISPER_DIR", QFile::encodeName(m_dir.path()));
}

FakeWhisper::~FakeWhisper()
{
    qunsetenv("FAKE_WHISPER_DIR");
}

QString FakeWhisper::program()
{
    return QStringLiteral(TAVIK_TEST_PROGRAM_DIR "/fake_whisper");
}

QString FakeWhisper::install(const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    QFile::remove(path);
    QFile::link(program(), path);
    return path;
}

void FakeWhisper::setScript(const QJsonObject& script)
{
    QFile file(m_dir.filePath(QStringLiteral("script.json")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(script).toJson());
}

QList<QJsonObject> FakeWhisper::runs() const
{
    QList<QJsonObject> out;
    QFile file(m_dir.filePath(QStringLiteral("runs.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

void FakeWhisper::release() const
{
    QFile file(releaseFile());
    file.open(QIODevice::WriteOnly);
}
