#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// The fake Whisper tool (programs/fake_whisper) for one test: a control
// folder ($FAKE_WHISPER_DIR) holding its script and the log of its runs.
class FakeWhisper
{
public:
    FakeWhisper();
    ~FakeWhisper();
    FakeWhisper(const FakeWhisper&) = delete;
    FakeWhisper& operator=(const FakeWhisper&) = delete;

    // The built program.
    static QString program();
    // Links the program into `folder` (made when missing) as `name`; its path.
    static QString install(const QString& folder, const QString& name);

    // What the next runs do (see programs/fake_whisper.cpp).
    void setScript(const QJsonObject& script);
    // One object per run so far, oldest first.
    QList<QJsonObject> runs() const;
    // A file that a script's "waitForFile" may wait for.
    QString releaseFile() const { return m_dir.filePath(QStringLiteral("release")); }
    void release() const;
    // A file that a script's "wroteFile" makes once its output is written.
    QString wroteFile() const { return m_dir.filePath(QStringLiteral("wrote")); }

private:
    QTemporaryDir m_dir;
};
