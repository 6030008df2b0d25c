// The log service's records: made (trimmed, cut, redacted), queued and
// encoded for the intake. The upload machinery is AppLogService+Upload.cpp.
#include "AppLogService.h"

#include "AppLogQueue.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/SecretRedaction.h"
#include "TavikAppCore/Support/UuidText.h"
#include "TavikAppCore/Version.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <sys/random.h>

using namespace Qt::StringLiterals;
using namespace AppLogQueue;

namespace {

const QString platform = u"mac"_s; // the backend files every desktop client under this value
constexpr qsizetype maxPendingEntries = 500;

// At most `max` grapheme clusters, redacted. A long text (an error body) is
// cut first, so its redaction costs what the record keeps: at a break
// between words, never inside a token a pattern must see whole, and far
// enough out that the grapheme cut falls before it.
QString truncate(const QString& text, qsizetype max)
{
    const qsizetype room = max * 4 + 256;
    if (text.size() <= room)
        return Graphemes::prefix(SecretRedaction::redact(text).trimmed(), max);
    QStringView head = QStringView(text).first(room);
    qsizetype cut = head.size();
    while (cut > max && !head[cut - 1].isSpace() && !QStringView(u",;&<>\"'").contains(head[cut - 1]))
        --cut;
    return Graphemes::prefix(SecretRedaction::redact(head.first(cut).toString()).trimmed(), max);
}

// A text kept for the life of the process, whose copies count no
// references: every record holds two such texts, and a shared count would be
// written by every thread that makes records and by each upload's copy.
QString lifelong(const QString& text)
{
    // Never freed: records may outlive any owner. The copy points at the
    // start of the block, so the leak checker sees it held.
    auto* kept = new QChar[std::max<qsizetype>(text.size(), 1)];
    std::copy(text.cbegin(), text.cend(), kept);
    return QString::fromRawData(kept, text.size());
}

// A random (version 4) id as QUuid::createUuid() makes it, but from the
// kernel's generator drawn 4 KiB at a time: Qt asks the processor (RDRAND)
// for every id, which cost more than the rest of the record.
QUuid newRecordId()
{
    struct Pool
    {
        quint32 words[1024];
        qsizetype used = std::size(words);
    };
    thread_local Pool pool;
    if (pool.used + 4 > qsizetype(std::size(pool.words))) {
        if (::getrandom(pool.words, sizeof pool.words, 0) != ssize_t(sizeof pool.words))
            QRandomGenerator::system()->fillRange(pool.words);
        pool.used = 0;
    }
    const quint32* w = pool.words + pool.used;
    pool.used += 4;
    return QUuid(w[0], ushort(w[1]), ushort(((w[1] >> 16) & 0x0FFF) | 0x4000), // version 4: random
                 uchar(((w[2] >> 24) & 0x3F) | 0x80),                          // the variant of RFC 4122
                 uchar(w[2] >> 16), uchar(w[2] >> 8), uchar(w[2]), uchar(w[3] >> 24), uchar(w[3] >> 16),
                 uchar(w[3] >> 8), uchar(w[3]));
}

QJsonObject toUploadEntry(const Record& record)
{
    QJsonObject entry;
    Json::put(entry, "id"_L1, UuidText::format(record.id));
    Json::put(entry, "platform"_L1, platform);
    Json::put(entry, "level"_L1, record.level);
    Json::put(entry, "category"_L1, record.category);
    Json::put(entry, "source"_L1, record.source);
    Json::put(entry, "message"_L1, record.message);
    Json::put(entry, "detail"_L1, record.detail);
    Json::put(entry, "appVersion"_L1, record.appVersion);
    Json::put(entry, "metadataJson"_L1, record.metadataJson);
    Json::put(entry, "createdAtUtc"_L1, IsoDate::format(record.createdAt));
    return entry;
}

// The request body, byte for byte as QJsonDocument writes the entries of
// toUploadEntry() (compact, keys in order, its escapes), but without building
// JSON values, which cost about 80k instructions a record: while the backend
// cannot be reached, every new record sends the oldest 50 again.
class BodyWriter
{
public:
    QByteArray encode(const QList<Record>& batch)
    {
        m_out.reserve(16 + batch.size() * 512);
        m_out += R"({"entries":[)";
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (i > 0)
                m_out += ',';
            entry(batch.at(i));
        }
        m_out += "]}";
        return std::move(m_out);
    }

private:
    void entry(const Record& record)
    {
        // Sorted, as a QJsonObject keeps its keys.
        m_out += R"({"appVersion":)";
        string(record.appVersion);
        m_out += R"(,"category":)";
        string(record.category);
        m_out += R"(,"createdAtUtc":)";
        if (record.createdAt != m_lastCreatedAt) { // records come in bursts: most share a second
            m_lastCreatedAt = record.createdAt;
            m_lastCreatedAtText = IsoDate::format(record.createdAt);
        }
        string(m_lastCreatedAtText);
        if (record.detail) {
            m_out += R"(,"detail":)";
            string(*record.detail);
        }
        m_out += R"(,"id":)";
        uuid(record.id);
        m_out += R"(,"level":)";
        string(record.level);
        m_out += R"(,"message":)";
        string(record.message);
        m_out += R"(,"metadataJson":)";
        string(record.metadataJson);
        m_out += R"(,"platform":)";
        string(platform);
        m_out += R"(,"source":)";
        string(record.source);
        m_out += '}';
    }

    // Room for `most` more bytes; end() gives back what the writer left unused.
    char* room(qsizetype most)
    {
        const qsizetype used = m_out.size();
        m_out.resize(used + most);
        return m_out.data() + used;
    }
    void end(const char* at) { m_out.resize(at - m_out.constData()); }

    static char* hex(char* at, uint value, int digits, const char* alphabet)
    {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *at++ = alphabet[(value >> shift) & 0xf];
        return at;
    }

    // As UuidText::format: upper-case, without braces.
    void uuid(const QUuid& id)
    {
        static constexpr char upper[] = "0123456789ABCDEF";
        char* at = room(38);
        *at++ = '"';
        at = hex(at, id.data1, 8, upper);
        *at++ = '-';
        at = hex(at, id.data2, 4, upper);
        *at++ = '-';
        at = hex(at, id.data3, 4, upper);
        *at++ = '-';
        for (int i = 0; i < 8; ++i) {
            if (i == 2)
                *at++ = '-';
            at = hex(at, id.data4[i], 2, upper);
        }
        *at++ = '"';
        end(at);
    }

    // Qt's escapes: the short ones, \u00XX for other control characters,
    // \uXXXX for a lone surrogate; everything else as UTF-8.
    void string(QStringView text)
    {
        static constexpr char lower[] = "0123456789abcdef";
        char* at = room(2 + 6 * text.size()); // no unit takes more than six bytes
        *at++ = '"';
        const char16_t* from = text.utf16();
        const char16_t* const last = from + text.size();
        while (from != last) {
            const char16_t u = *from++;
            if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\') {
                *at++ = char(u);
            } else if (u < 0x80) {
                *at++ = '\\';
                switch (u) {
                case u'"': *at++ = '"'; break;
                case u'\\': *at++ = '\\'; break;
                case u'\b': *at++ = 'b'; break;
                case u'\f': *at++ = 'f'; break;
                case u'\n': *at++ = 'n'; break;
                case u'\r': *at++ = 'r'; break;
                case u'\t': *at++ = 't'; break;
                default: *at++ = 'u'; at = hex(at, u, 4, lower);
                }
            } else if (u < 0x800) {
                *at++ = char(0xc0 | (u >> 6));
                *at++ = char(0x80 | (u & 0x3f));
            } else if (!QChar::isSurrogate(u)) {
                *at++ = char(0xe0 | (u >> 12));
                *at++ = char(0x80 | ((u >> 6) & 0x3f));
                *at++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isHighSurrogate(u) && from != last && QChar::isLowSurrogate(*from)) {
                const char32_t c = QChar::surrogateToUcs4(u, *from++);
                *at++ = char(0xf0 | (c >> 18));
                *at++ = char(0x80 | ((c >> 12) & 0x3f));
                *at++ = char(0x80 | ((c >> 6) & 0x3f));
                *at++ = char(0x80 | (c & 0x3f));
            } else {
                *at++ = '\\';
                *at++ = 'u';
                at = hex(at, u, 4, lower);
            }
        }
        *at++ = '"';
        end(at);
    }

    QByteArray m_out;
    QDateTime m_lastCreatedAt;
    QString m_lastCreatedAtText;
};

void persist(const QString& level, const QString& category, const QString& source, const QString& message,
             const std::optional<QString>& detail)
{
    Record record = makeRecord(level, category, source, message, detail, currentAppVersion(), buildMetadataJson());
    {
        Queue& q = queue();
        QMutexLocker lock(&q.gate);
        q.pending.append(std::move(record));
        if (q.pending.size() > maxPendingEntries)
            q.pending.remove(0, q.pending.size() - maxPendingEntries);
    }
    recordQueued();
}

} // namespace

namespace AppLogQueue {

Queue& queue()
{
    static Queue* instance = new Queue; // outlives every thread that may still log at exit
    return *instance;
}

QString currentAppVersion()
{
    // The build stamps no build number of its own yet.
    static const QString version = lifelong(TavikAppCore::version() + u".0"_s);
    return version;
}

// The system and the process name do not change while the process runs:
// worked out once, not for every record.
QString buildMetadataJson()
{
    static const QString json = [] {
        QJsonObject metadata;
        Json::put(metadata, "os"_L1, QSysInfo::prettyProductName());
        Json::put(metadata, "process"_L1, QString::fromLocal8Bit(program_invocation_short_name));
        const QByteArray text = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
        return lifelong(text.isEmpty() ? u"{}"_s : QString::fromUtf8(text));
    }();
    return json;
}

// `level` and `category` are this service's own names, at most 10 and 30
// characters and free of secrets: they are kept as they are.
Record makeRecord(const QString& level, const QString& category, const QString& source, const QString& message,
                  const std::optional<QString>& detail, const QString& appVersion, const QString& metadataJson)
{
    const qint64 ms = Clock::now().toMSecsSinceEpoch();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms - (ms % 1000 + 1000) % 1000, Qt::UTC); // whole seconds
    return Record{
        .id = newRecordId(),
        .level = level,
        .category = category,
        .source = truncate(source, 100),
        .message = truncate(message, 500),
        .detail = detail ? std::optional(truncate(*detail, 8000)) : std::nullopt,
        .appVersion = appVersion,
        .metadataJson = metadataJson,
        .createdAt = now,
    };
}

QByteArray encodeRequest(const QList<Record>& batch)
{
    return BodyWriter().encode(batch);
}

} // namespace AppLogQueue

void AppLogService::logEvent(const QString& source, const QString& message, const std::optional<QString>& detail)
{
    persist(u"Info"_s, u"Event"_s, source, message, detail);
}

void AppLogService::logClientError(const QString& source, const QString& message, const std::optional<QString>& detail)
{
    persist(u"Error"_s, u"ClientError"_s, source, message, detail);
}

void AppLogService::logInterfaceError(const QString& source, const QString& message,
                                      const std::optional<QString>& detail)
{
    persist(u"Error"_s, u"InterfaceError"_s, source, message, detail);
}

void AppLogService::logApiError(const QString& source, qint64 statusCode, const QString& message,
                                const std::optional<QString>& detail)
{
    persist(statusCode >= 500 ? u"Error"_s : u"Warning"_s, u"ApiError"_s, source,
            u"HTTP "_s + QString::number(statusCode) + u": "_s + message, detail);
}

QList<QJsonObject> AppLogService::Testing::pendingEntries()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    QList<QJsonObject> entries;
    for (const Record& record : q.pending)
        entries.append(toUploadEntry(record));
    return entries;
}

qsizetype AppLogService::Testing::pendingCount()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    return q.pending.size();
}

void AppLogService::Testing::clear()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    q.pending.clear();
    q.unreachable = false;
}

void AppLogService::Testing::runHoldingGate(const std::function<void()>& body)
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    body();
}
