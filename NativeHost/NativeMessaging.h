#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>

// The browser's native-messaging framing: each message is a 4-byte length
// in the machine's byte order followed by that many bytes of UTF-8 JSON.
namespace NativeMessaging {

// The longest message taken from the browser; a longer one is skipped.
inline constexpr quint32 maxIncomingBytes = 1024 * 1024;

// Cuts the bytes read from the browser into messages. A message over the
// limit is read past without being kept, so the next one is found again.
class FrameReader
{
public:
    using MessageHandler = std::function<void(const QByteArray& message)>;
    using SkipHandler = std::function<void(quint32 length)>;

    FrameReader(MessageHandler onMessage, SkipHandler onSkipped);

    void feed(const char* data, qsizetype size);
    // Part of a message has been read and the rest has not come yet.
    bool isInsideMessage() const;

private:
    enum class Stage { header, body, skipping };

    MessageHandler m_onMessage;
    SkipHandler m_onSkipped;
    Stage m_stage = Stage::header;
    char m_header[4] = {};
    int m_headerBytes = 0;
    quint32 m_remaining = 0;
    QByteArray m_body;
};

// Writes one framed message to `fd` whole; false when it cannot.
bool writeFrame(int fd, const QByteArray& message);
// Writes all of `bytes` to `fd`; false when it cannot. The host ignores
// SIGPIPE, so a reader gone is an error here.
bool writeAll(int fd, const QByteArray& bytes);

} // namespace NativeMessaging
