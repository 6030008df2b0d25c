#include "AIAutomationRules.h"

#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikAppCore/Support/GoogleWebHosts.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/TextCase.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace AIAutomationRules {

namespace {

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == u' ' || text.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString chatWho(const std::optional<QString>& roomName, const QStringList& participants)
{
    if (roomName && !roomName->isEmpty())
        return *roomName;
    const QString firstThree = participants.mid(0, 3).join(u", "_s);
    return firstThree.isEmpty() ? u"Chat"_s : firstThree;
}

QStringList snippetLines(QList<std::shared_ptr<ChatSnippetModel>> snippets, qsizetype limit)
{
    std::stable_sort(snippets.begin(), snippets.end(),
                     [](const auto& a, const auto& b) { return a->timestamp() > b->timestamp(); });
    QStringList lines;
    for (const auto& snippet : snippets.mid(0, limit))
        lines.append(snippet->author() + u": "_s + snippet->text());
    return lines;
}

Recipients emailRecipients(const QStringList& participants)
{
    Recipients out;
    for (const QString& entry : participants) {
        const QString trimmed = trimSpacesAndTabs(entry);
        if (trimmed.left(3).compare(u"cc:"_s, Qt::CaseInsensitive) == 0) {
            const QString rest = trimSpacesAndTabs(trimmed.mid(3));
            if (!rest.isEmpty())
                out.cc.append(rest);
        } else if (!trimmed.isEmpty()) {
            out.to.append(trimmed);
        }
    }
    return out;
}

QString chatTaskNotes(const QString& why, const QStringList& participants)
{
    return u"✨ Auto from chat\n"_s + why + u"\n\nParticipants: "_s + participants.join(u", "_s);
}

QString emailTaskNotes(const QString& why, const QString& from, const QString& subject)
{
    return u"📧 Auto from email\n"_s + why + u"\n\nFrom: "_s + from + u"\nSubject: "_s + subject;
}

QString groupingTaskNotes(const QStringList& participants)
{
    return u"AI 그룹화 · 참여자: "_s + participants.join(u", "_s);
}

QStringList distinctLimited(const QStringList& values, qsizetype limit)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& value : values) {
        if (out.size() >= limit)
            break;
        if (!seen.contains(value)) {
            seen.insert(value);
            out.append(value);
        }
    }
    return out;
}

QString fallbackTitle(const QString& pastedText)
{
    static const QRegularExpression newlines(u"\r\n|[\n\r\u000B\u000C\u0085\u2028\u2029]"_s);
    QString line;
    for (const QString& piece : pastedText.split(newlines, Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) {
            line = trimmed;
            break;
        }
    }
    if (line.isEmpty())
        line = pastedText.trimmed();
    const QString joined = line.simplified();
    if (joined.isEmpty())
        return u"붙여넣은 내용 정리"_s;
    return Graphemes::prefix(joined, pastedTitleLimit);
}

VQTask::Priority priority(qint64 number)
{
    return priorityFromRaw(std::clamp<qint64>(number, 0, 3)).value_or(VQTask::Priority::none);
}

QString resolvePlanningBucket(const QString& raw, const std::optional<QDateTime>& dueDate, const QDateTime& now,
                              const QTimeZone& zone)
{
    const QString bucket = TextCase::lower(raw.trimmed());
    if (bucket == u"someday"_s || bucket == u"scheduled"_s)
        return bucket;
    const QDateTime midnight(now.toTimeZone(zone).date(), QTime(0, 0), zone);
    if (dueDate && *dueDate > midnight)
        return u"scheduled"_s;
    return u"today"_s;
}

QString textTaskNotes(const std::optional<QString>& summary, const std::optional<QString>& details,
                      const QString& inputHeading, const QString& input)
{
    QString kept = input;
    if (Graphemes::count(input) > notesInputLimit)
        kept = Graphemes::prefix(input, notesInputLimit) + u"\n\n..."_s;
    QStringList sections;
    if (summary)
        sections.append(u"요약:\n"_s + *summary);
    if (details)
        sections.append(u"상세:\n"_s + *details);
    sections.append(inputHeading + kept);
    return sections.join(u"\n\n"_s);
}

QString chatFallbackTitle(const std::optional<QString>& roomName, const QStringList& participants,
                          const QStringList& keywords)
{
    QString base = roomName ? roomName->trimmed() : QString();
    if (base.isEmpty())
        base = participants.isEmpty() ? u"Chat"_s : participants.first();
    const QString keywordPart = keywords.mid(0, 3).join(u", "_s);
    return keywordPart.isEmpty() ? base : base + u": "_s + keywordPart;
}

std::optional<QString> normalizedConversationURL(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return TextCase::lower(trimmed);
    QString key = TextCase::lower(url.host()) + url.path();
    if (!url.fragment().isEmpty())
        key += u'#' + url.fragment();
    return key;
}

bool isChatOrMailSession(const std::optional<QString>& domain)
{
    const QString value = domain.value_or(QString());
    return value.endsWith(GoogleWebHosts::chat) || value.endsWith(GoogleWebHosts::mail);
}

bool sessionMatches(const std::optional<QString>& sessionUrl, const std::optional<QString>& threadId,
                    const std::optional<QString>& urlKey)
{
    if (!sessionUrl)
        return false;
    const QString url = sessionUrl->trimmed();
    if (threadId && !threadId->isEmpty() && TextCase::lower(url).contains(TextCase::lower(*threadId)))
        return true;
    return urlKey && normalizedConversationURL(url) == urlKey;
}

} // namespace AIAutomationRules
