#include "NativeMessaging.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace NativeMessaging {

FrameReader::FrameReader(MessageHandler onMessage, SkipHandler onSkipped)
    : m_onMessage(std::move(onMessage))
    , m_onSkipped(std::move(onSkipped))
{
}

void FrameReader::feed(const char* data, qsizetype size)
{
    while (size > 0) {
        if (m_stage == Stage::header) {
            const qsizetype take = qMin<qsizetype>(4 - m_headerBytes, size);
            std::memcpy(m_header + m_headerBytes, data, size_t(take));
            m_headerBytes += int(take);
            data += take;
            size -= take;
            if (m_headerBytes < 4)
                return;
            m_headerBytes = 0;
            std::memcpy(&m_remaining, m_header, 4);
            if (m_remaining > maxIncomingBytes) {
                m_onSkipped(m_remaining);
                m_stage = Stage::skipping;
            } else {
                m_body.clear();
                m_body.reserve(qsizetype(m_remaining));
                m_stage = Stage::body;
            }
        }
        const qsizetype take = qMin<qsizetype>(qsizetype(m_remaining), size);
        if (m_stage == Stage::body)
            m_body.append(data, take);
        data += take;
        size -= take;
        m_remaining -= quint32(take);
        if (m_remaining > 0)
            return;
        if (m_stage == Stage::body) {
            const QByteArray message = std::exchange(m_body, {});
            m_stage = Stage::header;
            m_onMessage(message);
        } else {
            m_stage = Stage::header;
        }
    }
}

bool FrameReader::isInsideMessage() const
{
    return m_stage != Stage::header || m_headerBytes > 0;
}

bool writeFrame(int fd, const QByteArray& message)
{
    const quint32 length = quint32(message.size());
    return writeAll(fd, QByteArray(reinterpret_cast<const char*>(&length), 4) + message);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

} // namespace NativeMessaging
