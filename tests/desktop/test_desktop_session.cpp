// The headless session gives what later features need: a keyring, a microphone, a tray.
#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

class TestDesktopSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secretRoundTrip();
    void audioInputSeen();
    void trayAvailable();
};

void TestDesktopSession::secretRoundTrip()
{
    const QString service = u"com.tavik-app.test"_s;
    const QString account = u"session-smoke"_s;
    const QString secret = u"비밀-%1"_s.arg(QCoreApplication::applicationPid());

    QKeychain::WritePasswordJob write(service);
    write.setAutoDelete(false);
    write.setInsecureFallback(false);
    write.setKey(account);
    write.setTextData(secret);
    QSignalSpy written(&write, &QKeychain::Job::finished);
    write.start();
    QVERIFY(written.wait(TestWait::eventuallyMs));
    QCOMPARE(write.error(), QKeychain::NoError);

    QKeychain::ReadPasswordJob read(service);
    read.setAutoDelete(false);
    read.setInsecureFallback(false);
    read.setKey(account);
    QSignalSpy done(&read, &QKeychain::Job::finished);
    read.start();
    QVERIFY(done.wait(TestWait::eventuallyMs));
    QCOMPARE(read.error(), QKeychain::NoError);
    QCOMPARE(read.textData(), secret);

    QKeychain::DeletePasswordJob remove(service);
    remove.setAutoDelete(false);
    remove.setKey(account);
    QSignalSpy removed(&remove, &QKeychain::Job::finished);
    remove.start();
    QVERIFY(removed.wait(TestWait::eventuallyMs));
}

void TestDesktopSession::audioInputSeen()
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    QVERIFY2(!inputs.isEmpty(), "no audio input: is PulseAudio with the virtual microphone running?");
    QVERIFY(!QMediaDevices::defaultAudioInput().isNull());
}

void TestDesktopSession::trayAvailable()
{
    QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
}

QTEST_MAIN(TestDesktopSession)
#include "test_desktop_session.moc"
