// The headless session as `scripts/run --vnc` starts it: its X server takes
// only clients with the session's cookie, its VNC server only a viewer on
// 127.0.0.1 with the password made for it, and its end reports none of the
// processes it ends.
#include "TestConfig.h"
#include "support/ForeignPeer.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A blocking stream to a local server; system calls alone, so a forked
// child of another user can use it.
class Stream
{
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool connectToPath(const char* path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    // A small receive window, when asked: the server's writes soon wait for us.
    bool connectToLoopback(quint16 port, int receiveBuffer = 0)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        return ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    bool write(const void* data, size_t size)
    {
        return whole(size, [&](size_t done) {
            return ::send(m_fd, static_cast<const char*>(data) + done, size - done, MSG_NOSIGNAL);
        });
    }
    // Exactly `size` bytes, each part within 30 s.
    bool read(void* data, size_t size)
    {
        return whole(size, [&](size_t done) -> ssize_t {
            pollfd polled{m_fd, POLLIN, 0};
            if (::poll(&polled, 1, TestWait::eventuallyMs) <= 0)
                return 0;
            return ::recv(m_fd, static_cast<char*>(data) + done, size - done, 0);
        });
    }

private:
    // Repeats `step` (what it moved from byte `done` on) until `size` bytes
    // have moved; false at the end of the stream or an error.
    template <typename Step>
    static bool whole(size_t size, const Step& step)
    {
        for (size_t done = 0; done < size;) {
            const ssize_t n = step(done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    int m_fd = -1;
};

// What an X server answers a connection setup that shows no cookie.
enum XAnswer { xRefused = 0, xOpened = 1, xAsksMore = 2, xNoAnswer = 3 };

int xSetupWithoutCookie(const char* socketPath)
{
    Stream x;
    // Little-endian, protocol 11.0, no authorization name or data.
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char status = 0;
    if (!x.connectToPath(socketPath) || !x.write(setup, sizeof setup) || !x.read(&status, 1))
        return xNoAnswer;
    return status <= 2 ? int(status) : xNoAnswer;
}

// The RFB handshake up to the security types: "RFB 003.008", then the types offered.
constexpr unsigned char rfbNone = 1;
constexpr unsigned char rfbVncAuthentication = 2;

bool rfbTypes(Stream& vnc, unsigned char (&types)[255], unsigned char& count)
{
    char version[12];
    if (!vnc.read(version, sizeof version) || std::memcmp(version, "RFB 003.008\n", 12) != 0)
        return false;
    return vnc.write("RFB 003.008\n", 12) && vnc.read(&count, 1) && count > 0 && vnc.read(types, count);
}

// What a VNC server does with a viewer that knows no password.
enum VncAnswer { vncRefused = 0, vncOpenWithoutPassword = 1, vncWrongAnswerTaken = 2, vncNoHandshake = 3 };

int vncWithoutPassword(quint16 port)
{
    Stream vnc;
    unsigned char types[255];
    unsigned char count = 0;
    if (!vnc.connectToLoopback(port) || !rfbTypes(vnc, types, count))
        return vncNoHandshake;
    bool challenged = false;
    for (unsigned char i = 0; i < count; ++i) {
        if (types[i] == rfbNone)
            return vncOpenWithoutPassword;
        challenged = challenged || types[i] == rfbVncAuthentication;
    }
    if (!challenged)
        return vncNoHandshake;
    unsigned char challenge[16];
    const unsigned char guess[16] = {};
    unsigned char result[4];
    if (!vnc.write(&rfbVncAuthentication, 1) || !vnc.read(challenge, sizeof challenge)
        || !vnc.write(guess, sizeof guess) || !vnc.read(result, sizeof result))
        return vncNoHandshake;
    return result[0] | result[1] | result[2] | result[3] ? vncRefused : vncWrongAnswerTaken;
}

// VNC's answer to a challenge: DES of it, keyed by the password's first 8
// bytes with the bits of each byte in reverse order (openssl's legacy DES).
QByteArray vncResponse(const QByteArray& password, const QByteArray& challenge)
{
    QByteArray key(8, '\0');
    for (qsizetype i = 0; i < std::min<qsizetype>(8, password.size()); ++i) {
        unsigned char byte = uchar(password[i]), reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed |= ((byte >> bit) & 1) << (7 - bit);
        key[i] = char(reversed);
    }
    QProcess des;
    des.start(u"openssl"_s,
              {u"enc"_s, u"-des-ecb"_s, u"-nopad"_s, u"-K"_s, QString::fromLatin1(key.toHex()), u"-provider"_s,
               u"legacy"_s, u"-provider"_s, u"default"_s});
    if (!des.waitForStarted(TestWait::eventuallyMs))
        return {};
    des.write(challenge);
    des.closeWriteChannel();
    if (!des.waitForFinished(TestWait::eventuallyMs) || des.exitCode() != 0)
        return {};
    return des.readAllStandardOutput();
}

// The local addresses listening on TCP `port`, as the kernel's tables list
// them: what any interface, IPv6 included, would reach there.
QStringList listeningAddresses(quint16 port)
{
    QStringList addresses;
    for (const auto& [path, family] : {std::pair{"/proc/net/tcp", AF_INET}, std::pair{"/proc/net/tcp6", AF_INET6}}) {
        QFile table(QString::fromLatin1(path));
        if (!table.open(QIODevice::ReadOnly))
            continue;     // no IPv6 in this kernel
        table.readLine(); // the column names
        while (!table.atEnd()) {
            // "sl local_address rem_address st ...": the local one is ADDRESS:PORT
            // in hex, the address as 32-bit words in the machine's order; st 0A: listening.
            const QList<QByteArray> fields = table.readLine().simplified().split(' ');
            if (fields.size() < 4 || fields[3] != "0A")
                continue;
            const QList<QByteArray> local = fields[1].split(':');
            if (local.size() != 2 || local[1].toUShort(nullptr, 16) != port || local[0].size() > 32)
                continue;
            unsigned char bytes[16] = {};
            for (qsizetype word = 0; word < local[0].size() / 8; ++word) {
                const quint32 value = local[0].mid(word * 8, 8).toUInt(nullptr, 16);
                std::memcpy(bytes + word * 4, &value, 4);
            }
            char text[INET6_ADDRSTRLEN] = {};
            addresses.append(QString::fromLatin1(::inet_ntop(family, bytes, text, sizeof text)));
        }
    }
    return addresses;
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// scripts/headless-session --vnc PORT around a command that says whether
// the session's own client opened its display, then waits for its input to end.
class Session
{
public:
    bool start()
    {
        m_port = freeLoopbackPort();
        m_process.start(QStringLiteral(TAVIK_CHECKOUT_DIR "/scripts/headless-session"),
                        {u"--vnc"_s, QString::number(m_port), u"sh"_s, u"-c"_s,
                         u"if xdpyinfo >/dev/null 2>&1; then echo \"opened $DISPLAY\"; "
                         u"else echo \"refused $DISPLAY\"; fi; exec cat >/dev/null"_s});
        if (!m_process.waitForStarted(TestWait::eventuallyMs))
            return false;
        static const QRegularExpression said(u"^(opened|refused) :(\\d+)$"_s, QRegularExpression::MultilineOption);
        // Said before the command starts.
        const QString served = u"the screen is on VNC at 127.0.0.1:%1"_s.arg(m_port);
        const bool ready = TestWait::until([&] {
            m_output += m_process.readAllStandardOutput();
            m_errors += m_process.readAllStandardError();
            return (said.match(QString::fromUtf8(m_output)).hasMatch() && errors().contains(served))
                || m_process.state() == QProcess::NotRunning;
        });
        const QRegularExpressionMatch display = said.match(QString::fromUtf8(m_output));
        if (!ready || !display.hasMatch())
            return false;
        m_ownClientOpened = display.captured(1) == u"opened"_s;
        m_xSocket = QFile::encodeName(u"/tmp/.X11-unix/X"_s + display.captured(2));
        static const QRegularExpression passwordAt(u"its password, made for this session, is in (\\S+)$"_s,
                                                   QRegularExpression::MultilineOption);
        m_passwordFile = passwordAt.match(errors()).captured(1);
        return true;
    }
    // Its end tears down what it started, also after a failed check.
    ~Session()
    {
        if (m_process.state() != QProcess::NotRunning && !end()) {
            m_process.terminate();
            m_process.waitForFinished(TestWait::eventuallyMs);
        }
    }

    // Ends the command, so the session ends; false when it does not.
    bool end()
    {
        m_process.closeWriteChannel();
        if (!TestWait::until([&] { return m_process.state() == QProcess::NotRunning; }))
            return false;
        m_errors += m_process.readAllStandardError();
        return m_process.exitStatus() == QProcess::NormalExit;
    }

    quint16 port() const { return m_port; }
    const QByteArray& xSocket() const { return m_xSocket; }
    const QString& passwordFile() const { return m_passwordFile; }
    bool ownClientOpened() const { return m_ownClientOpened; }
    int exitCode() const { return m_process.exitCode(); }
    QString errors() const { return QString::fromUtf8(m_errors); }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_output;
    QByteArray m_errors;
    QByteArray m_xSocket;
    QString m_passwordFile;
    bool m_ownClientOpened = false;
};

} // namespace

class TestHeadlessSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void otherUsersAreRefused();
    void viewerWithThePasswordSeesTheScreen();
};

void TestHeadlessSession::otherUsersAreRefused()
{
    Session session;
    QVERIFY2(session.start(), qPrintable(session.errors()));
    QVERIFY(session.ownClientOpened());

    const QByteArray& xSocket = session.xSocket();
    QCOMPARE(ForeignPeer::run([&] { return xSetupWithoutCookie(xSocket.constData()); }), int(xRefused));
    // The session's user too, without the cookie.
    QCOMPARE(xSetupWithoutCookie(xSocket.constData()), int(xRefused));

    const quint16 port = session.port();
    // Other machines: neither the interfaces' addresses nor IPv6 are served.
    QCOMPARE(listeningAddresses(port).join(u" "_s), u"127.0.0.1"_s);
    QCOMPARE(ForeignPeer::run([&] { return vncWithoutPassword(port); }), int(vncRefused));
    QVERIFY2(!session.passwordFile().isEmpty(), qPrintable(session.errors()));
    const QByteArray passwordPath = QFile::encodeName(session.passwordFile());
    struct stat file
    {
    };
    QCOMPARE(::stat(passwordPath.constData(), &file), 0);
    QCOMPARE(file.st_mode & 07777, mode_t(0600));
    QCOMPARE(ForeignPeer::run([&] { return ::access(passwordPath.constData(), R_OK) == 0 ? 1 : 0; }), 0);

    QVERIFY(session.end());
    QCOMPARE(session.exitCode(), 0);
}

void TestHeadlessSession::viewerWithThePasswordSeesTheScreen()
{
    Session session;
    QVERIFY2(session.start(), qPrintable(session.errors()));
    QVERIFY2(!session.passwordFile().isEmpty(), qPrintable(session.errors()));
    QFile file(session.passwordFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray password = file.readLine().trimmed();
    QCOMPARE(password.size(), 8);

    // A viewer that has asked for the whole screen and reads none of it
    // while the session ends: x11vnc waits to write to it.
    Stream vnc;
    QVERIFY(vnc.connectToLoopback(session.port(), 4096));
    unsigned char types[255];
    unsigned char count = 0;
    QVERIFY(rfbTypes(vnc, types, count));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(types), count), QByteArray(1, char(rfbVncAuthentication)));
    QVERIFY(vnc.write(&rfbVncAuthentication, 1));
    QByteArray challenge(16, '\0');
    QVERIFY(vnc.read(challenge.data(), 16));
    const QByteArray response = vncResponse(password, challenge);
    QCOMPARE(response.size(), 16);
    QVERIFY(vnc.write(response.constData(), 16));
    unsigned char result[4];
    QVERIFY(vnc.read(result, sizeof result));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(result), 4), QByteArray(4, '\0'));
    const unsigned char shared = 1;
    QVERIFY(vnc.write(&shared, 1));
    unsigned char screen[24];
    QVERIFY(vnc.read(screen, sizeof screen));
    QCOMPARE((screen[0] << 8 | screen[1]), 1600);
    QCOMPARE((screen[2] << 8 | screen[3]), 1000);
    QByteArray name(qsizetype(screen[20]) << 24 | screen[21] << 16 | screen[22] << 8 | screen[23], '\0');
    QVERIFY(name.size() < 1024 && vnc.read(name.data(), size_t(name.size())));
    // FramebufferUpdateRequest, not incremental, the whole screen.
    const unsigned char update[10] = {3, 0, 0, 0, 0, 0, 1600 >> 8, 1600 & 0xff, 1000 >> 8, 1000 & 0xff};
    QVERIFY(vnc.write(update, sizeof update));
    // Its start: the rest (6.4 MB unencoded) waits on the small window.
    unsigned char updateStart[4];
    QVERIFY(vnc.read(updateStart, sizeof updateStart));
    QCOMPARE(updateStart[0], 0); // FramebufferUpdate

    QVERIFY(session.end());
    QCOMPARE(session.exitCode(), 0);
    // Nothing but the session's own line: no notice of a process it ended.
    QVERIFY2(session.errors().trimmed().count(u'\n') == 0, qPrintable(session.errors()));
}

QTEST_GUILESS_MAIN(TestHeadlessSession)
#include "test_headless_session.moc"
