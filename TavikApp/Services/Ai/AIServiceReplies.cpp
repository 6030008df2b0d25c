#include "AIServiceReplies.h"

#include "TavikApp/Utils/StringExtras.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace AIServiceTypes;

namespace AIServiceReplies {

namespace {

constexpr qsizetype kTitleLength = 80;
constexpr qsizetype kErrorBodyLength = 500;

// Parses `bytes` and hands the root object to `read`; the tree lives only
// for the call.
template <typename Read>
auto withRootObject(const QByteArray& bytes, Read read)
{
    QString error;
    const auto tree = Json::Tree::parse(bytes, &error);
    if (!tree)
        throw AIServiceDecodingError(error.isEmpty() ? u"not JSON"_s : error);
    if (tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object)
        throw AIServiceDecodingError(u"expected a JSON object"_s);
    return read(Json::Object(&*tree, Json::Tree::root()));
}

// The JSON slice of an answer, read as one reply object.
template <typename Read>
auto withReplyObject(const QString& answer, Read read)
{
    const QString slice = jsonSlice(answer);
    if (!QStringView(slice).isValidUtf16())
        throw AIServiceError::empty();
    return withRootObject(slice.toUtf8(), read);
}

void check(const Json::Reader& reader, const QString& error)
{
    if (!reader.ok())
        throw AIServiceDecodingError(error);
}

// Wire records of generateContent.
struct WirePart
{
    std::optional<QString> text;

    static std::optional<WirePart> fromJson(const Json::Object& object, QString* error)
    {
        Json::Reader r(object, error);
        WirePart part{r.optString("text"_L1)};
        if (!r.ok())
            return std::nullopt;
        return part;
    }
};

struct WireContent
{
    std::optional<QString> role;
    QList<WirePart> parts; // required

    static std::optional<WireContent> fromJson(const Json::Object& object, QString* error)
    {
        Json::Reader r(object, error);
        WireContent content{r.optString("role"_L1), r.nestedList<WirePart>("parts"_L1)};
        if (!r.ok())
            return std::nullopt;
        return content;
    }
};

struct WireCandidate
{
    std::optional<WireContent> content;

    static std::optional<WireCandidate> fromJson(const Json::Object& object, QString* error)
    {
        Json::Reader r(object, error);
        WireCandidate candidate{r.optNested<WireContent>("content"_L1)};
        if (!r.ok())
            return std::nullopt;
        return candidate;
    }
};

bool isPresent(const Json::Object& object, QLatin1StringView key)
{
    const auto value = object.find(key);
    return value && value->type() != QJsonValue::Null;
}

// Strict UTF-8, or nothing.
std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString redacted(QString text, const QString& secret)
{
    if (secret.isEmpty())
        return text;
    text.replace(secret, u"REDACTED"_s);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    if (encoded != secret)
        text.replace(encoded, u"REDACTED"_s);
    return text;
}

bool isTitleTrimCharacter(QChar c)
{
    return c == u'"' || c == u'\'' || c == QChar(0x00B7) || c == u'-' || c == u' ';
}

bool isFenceLine(const QString& line)
{
    return trimmed(line).startsWith(u"```"_s);
}

// Title of a JSON reply: cleaned, `fallback` when nothing is left, at most 80 clusters.
QString replyTitle(const QString& title, const QString& fallback)
{
    const QString bare = bareTitle(title);
    return bare.isEmpty() ? fallback : Graphemes::prefix(bare, kTitleLength);
}

std::optional<QDateTime> dueDate(const std::optional<QString>& text, const QTimeZone& zone)
{
    if (!text)
        return std::nullopt;
    static const QRegularExpression pattern(u"^([0-9]{4})-([0-9]{2})-([0-9]{2})$"_s);
    const auto match = pattern.match(trimmed(*text));
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day.startOfDay(zone).toUTC();
}

// One entry of the two detection replies.
struct DetectionEntry
{
    QString id;
    bool hasTask = false;
    std::optional<QString> title;
    std::optional<QString> reason;

    static std::optional<DetectionEntry> read(const Json::Object& object, QLatin1StringView idKey, QString* error)
    {
        Json::Reader r(object, error);
        DetectionEntry entry{r.string(idKey), r.boolean("has_task"_L1), r.optString("title"_L1),
                             r.optString("reason"_L1)};
        if (!r.ok())
            return std::nullopt;
        return entry;
    }
};

struct EmailEntry : DetectionEntry
{
    static std::optional<EmailEntry> fromJson(const Json::Object& object, QString* error)
    {
        const auto entry = read(object, "email_id"_L1, error);
        return entry ? std::optional(EmailEntry{*entry}) : std::nullopt;
    }
};

struct ChatEntry : DetectionEntry
{
    static std::optional<ChatEntry> fromJson(const Json::Object& object, QString* error)
    {
        const auto entry = read(object, "chat_id"_L1, error);
        return entry ? std::optional(ChatEntry{*entry}) : std::nullopt;
    }
};

// The entries marked as tasks that carry a usable title: (id, trimmed title, reason).
template <typename Entry, typename Result>
QList<Result> detectionResults(const QString& answer)
{
    return withReplyObject(answer, [](const Json::Object& object) {
        QString error;
        Json::Reader r(object, &error);
        const QList<Entry> entries = r.nestedList<Entry>("results"_L1);
        check(r, error);
        QList<Result> results;
        for (const Entry& entry : entries) {
            if (!entry.hasTask || !entry.title)
                continue;
            const QString title = trimmed(*entry.title);
            if (title.isEmpty())
                continue;
            results.append(Result{entry.id, title, entry.reason.value_or(QString())});
        }
        return results;
    });
}

struct GroupEntry
{
    QString title;
    QStringList chatIds;

    static std::optional<GroupEntry> fromJson(const Json::Object& object, QString* error)
    {
        Json::Reader r(object, error);
        GroupEntry entry{r.string("title"_L1), r.stringList("chat_ids"_L1)};
        if (!r.ok())
            return std::nullopt;
        return entry;
    }
};

struct MeetingEntry
{
    QString title;
    QString details;

    static std::optional<MeetingEntry> fromJson(const Json::Object& object, QString* error)
    {
        Json::Reader r(object, error);
        MeetingEntry entry{r.string("title"_L1), r.string("details"_L1)};
        if (!r.ok())
            return std::nullopt;
        return entry;
    }
};

} // namespace

std::optional<QString> answerText(const QByteArray& body)
{
    return withRootObject(body, [](const Json::Object& object) -> std::optional<QString> {
        QString error;
        Json::Reader r(object, &error);
        QList<WireCandidate> candidates;
        if (isPresent(object, "candidates"_L1))
            candidates = r.nestedList<WireCandidate>("candidates"_L1);
        check(r, error);
        for (const WireCandidate& candidate : candidates) {
            if (!candidate.content)
                continue;
            for (const WirePart& part : candidate.content->parts) {
                if (!part.text)
                    continue;
                const QString text = trimmed(*part.text);
                if (!text.isEmpty())
                    return text;
            }
        }
        return std::nullopt;
    });
}

QString errorMessage(const QByteArray& body, const QString& secret)
{
    std::optional<QString> message;
    try {
        message = withRootObject(body, [](const Json::Object& object) -> std::optional<QString> {
            Json::Reader r(object);
            const auto error = r.optObject("error"_L1);
            if (!r.ok() || !error)
                return std::nullopt;
            Json::Reader detail(*error);
            auto text = detail.optString("message"_L1);
            return detail.ok() ? text : std::nullopt;
        });
    } catch (const AIServiceDecodingError&) {
        // not an error object: the body itself is the message
    }
    if (message && !message->isEmpty())
        return redacted(*message, secret);
    const QString text = strictUtf8(body).value_or(QString());
    if (text.isEmpty())
        return u"(empty error body)"_s;
    return Graphemes::prefix(redacted(text, secret), kErrorBodyLength);
}

QString trimmed(const QString& text)
{
    // QChar::isSpace: Zs, Zl, Zp, U+0009 to U+000D and U+0085.
    return text.trimmed();
}

QString trimmedSpaces(const QString& text)
{
    return trimmedWhere(text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

QString bareTitle(const QString& text)
{
    return trimmedWhere(trimmed(text), isTitleTrimCharacter);
}

QString jsonSlice(const QString& answer)
{
    const qsizetype open = answer.indexOf(u'{');
    const qsizetype close = answer.lastIndexOf(u'}');
    const qsizetype start = open < 0 ? 0 : open;
    const qsizetype end = close < 0 ? answer.size() : close + 1;
    if (end < start)
        return {};
    return answer.sliced(start, end - start);
}

QString firstLineTitle(const QString& answer, TitleTrim trim)
{
    static const QRegularExpression lineEnd(u"\r\n|[\n\v\f\r\u0085\u2028\u2029]"_s);
    const QStringList lines = answer.split(lineEnd, Qt::SkipEmptyParts);
    QString line = lines.isEmpty() ? answer : QString();
    for (const QString& candidate : lines) {
        if (!isFenceLine(candidate)) {
            line = candidate;
            break;
        }
    }
    line = trim == TitleTrim::whitespaceOnly ? trimmedSpaces(line) : trimmed(line);
    return Graphemes::prefix(trimmedWhere(line, isTitleTrimCharacter), kTitleLength);
}

QString withoutFences(const QString& answer)
{
    const QString tagged = trimmed(answer).remove(u"```markdown"_s);
    const QString fence = u"```"_s;
    QString out;
    out.reserve(tagged.size());
    qsizetype from = 0;
    for (qsizetype at = tagged.indexOf(fence); at >= 0; at = tagged.indexOf(fence, from)) {
        out += QStringView(tagged).sliced(from, at - from);
        from = at + fence.size();
    }
    out += QStringView(tagged).sliced(from);
    return trimmed(out);
}

PastedTaskDraft pastedTaskDraft(const QString& answer)
{
    return withReplyObject(answer, [](const Json::Object& object) {
        QString error;
        Json::Reader r(object, &error);
        const QString title = r.string("title"_L1);
        const QString summary = r.string("summary"_L1);
        const QString details = r.string("details"_L1);
        check(r, error);
        return PastedTaskDraft{replyTitle(title, u"붙여넣은 내용 정리"_s), trimmed(summary), trimmed(details)};
    });
}

TaskDraft naturalLanguageTaskDraft(const QString& answer, const QTimeZone& zone)
{
    return withReplyObject(answer, [&zone](const Json::Object& object) {
        QString error;
        Json::Reader r(object, &error);
        const auto title = r.optString("title"_L1);
        const auto summary = r.optString("summary"_L1);
        const auto details = r.optString("details"_L1);
        const auto due = r.optString("due_date"_L1);
        const auto bucket = r.optString("planning_bucket"_L1);
        const auto priority = r.optInt64("priority"_L1);
        const auto hours = r.optNumber("estimated_duration_hours"_L1);
        check(r, error);

        const QString bucketWord = trimmed(bucket.value_or(QString())).toLower();
        const bool knownBucket = bucketWord == u"today" || bucketWord == u"scheduled" || bucketWord == u"someday";
        std::optional<double> estimate;
        if (hours && *hours > 0)
            estimate = std::min(*hours, 100.0);
        return TaskDraft{
            .title = replyTitle(title.value_or(QString()), u"할 일 정리"_s),
            .summary = summary ? nilIfEmpty(trimmed(*summary)) : std::nullopt,
            .details = details ? nilIfEmpty(trimmed(*details)) : std::nullopt,
            .dueDate = dueDate(due, zone),
            .planningBucket = knownBucket ? bucketWord : u"today"_s,
            .priority = std::clamp<qint64>(priority.value_or(0), 0, 3),
            .estimatedDurationHours = estimate,
        };
    });
}

QList<EmailActionItem> emailActionItems(const QString& answer)
{
    return detectionResults<EmailEntry, EmailActionItem>(answer);
}

QList<ChatActionItem> chatActionItems(const QString& answer)
{
    return detectionResults<ChatEntry, ChatActionItem>(answer);
}

QList<ChatTaskGroup> chatTaskGroups(const QString& answer)
{
    return withReplyObject(answer, [](const Json::Object& object) {
        QString error;
        Json::Reader r(object, &error);
        const QList<GroupEntry> entries = r.nestedList<GroupEntry>("tasks"_L1);
        check(r, error);
        QList<ChatTaskGroup> groups;
        for (const GroupEntry& entry : entries)
            groups.append(ChatTaskGroup{entry.title, entry.chatIds});
        return groups;
    });
}

QList<MeetingActionItem> meetingActionItems(const QString& answer)
{
    return withReplyObject(answer, [](const Json::Object& object) {
        QString error;
        Json::Reader r(object, &error);
        const QList<MeetingEntry> entries = r.nestedList<MeetingEntry>("tasks"_L1);
        check(r, error);
        QList<MeetingActionItem> items;
        for (const MeetingEntry& entry : entries) {
            const QString title = bareTitle(entry.title);
            if (title.isEmpty())
                continue;
            items.append(MeetingActionItem{Graphemes::prefix(title, kTitleLength), trimmed(entry.details)});
        }
        return items;
    });
}

} // namespace AIServiceReplies
