// The real native host (TavikAppHost), started as the browser starts it:
// its standard input a pipe that the bench writes native-messaging frames
// into, its standard output (the greeting, commands) to /dev/null, the
// bench's environment (so its support folder) its own.
#pragma once

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class NativeHost
{
public:
    explicit NativeHost(const char* binary)
    {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            qFatal("no pipe for the host");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* const argv[] = {const_cast<char*>(binary), nullptr};
        if (posix_spawn(&m_pid, binary, &actions, nullptr, argv, environ) != 0)
            qFatal("cannot start %s", binary);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[0]);
        m_input = pipeEnds[1];
    }
    ~NativeHost()
    {
        closeInput();
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    NativeHost(const NativeHost&) = delete;
    NativeHost& operator=(const NativeHost&) = delete;

    // As the browser frames a message: its length in the machine's order, then the bytes.
    void send(const QByteArray& message)
    {
        const quint32 length = quint32(message.size());
        QByteArray frame(reinterpret_cast<const char*>(&length), sizeof length);
        frame += message;
        for (qsizetype done = 0; done < frame.size();) {
            const ssize_t n = ::write(m_input, frame.constData() + done, size_t(frame.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                qFatal("the host's standard input went away");
            done += n;
        }
    }
    // The browser closed: the host reports the focus lost and ends.
    void closeInput()
    {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
    }

private:
    pid_t m_pid = 0;
    int m_input = -1;
};
