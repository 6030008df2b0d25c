// The Gmail pull: the last three days' messages (metadata only: headers,
// snippet, dates) as EmailMessageModel rows, one per account and message.
#include "GoogleWorkspacePullRecords.h"
#include "GoogleWorkspaceSyncService.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"

using namespace Qt::StringLiterals;

namespace {

// The oldest row of that key ("messageId" is not unique).
std::shared_ptr<EmailMessageModel> findEmail(RecordContext& context, const QString& messageId)
{
    QString error;
    auto row = context.fetchFirst<EmailMessageModel>(Where::eq(u"messageId"_s, messageId), {}, &error);
    if (!error.isEmpty())
        throw GoogleWorkspaceStoreError(error);
    return row;
}

// One message into the context; true when it made a new row. Subjects and
// snippets (with Gmail's HTML entities as sent) are kept verbatim: screens
// show them as plain text.
bool writeMessage(RecordContext& context, const GmailMessageResponse& message, const QString& referenceId,
                  const QString& accountEmail, const QUrl& webOrigin)
{
    const QString id = message.id.value_or(referenceId);
    const QString key = GmailPull::currentKey(accountEmail, id);
    const QList<GmailHeader> headers =
        message.payload && message.payload->headers ? *message.payload->headers : QList<GmailHeader>();
    const QString subject = GmailPull::header(headers, u"Subject");
    const QString from = GmailPull::header(headers, u"From");
    const QStringList participants = GmailPull::participants(headers);
    const QDateTime received = GmailPull::parseInternalDate(message.internalDate).value_or(Clock::now());
    const std::optional<QString> link = GmailPull::webLink(webOrigin, accountEmail, message.threadId);

    std::shared_ptr<EmailMessageModel> row = findEmail(context, key);
    if (!row)
        row = findEmail(context, GmailPull::legacyKey(id));
    if (!row) {
        context.insert(EmailMessageModel::make(
            key, message.threadId, subject.isEmpty() ? GmailPull::defaultSubject : subject,
            message.snippet.value_or(QString()), from, participants, received, EmailDirection::inbound, link));
        return true;
    }
    row->setMessageId(key);
    if (message.threadId)
        row->setThreadId(message.threadId);
    if (!subject.isEmpty())
        row->setSubject(subject);
    if (!from.isEmpty())
        row->setFrom(from);
    if (message.snippet && Graphemes::count(row->snippet()) < Graphemes::count(*message.snippet))
        row->setSnippet(Graphemes::prefix(*message.snippet, EmailMessageModel::maxSnippetLength));
    if (!participants.isEmpty())
        row->setParticipants(participants);
    row->setReceivedAt(received);
    if (link)
        row->setUrl(link);
    return false;
}

} // namespace

QUrl GoogleWorkspaceSyncService::buildGmailListURL() const
{
    return GmailPull::listURL(m_options.endpoints.gmailApi, Clock::now(),
                              WorkDay::usableZone(QTimeZone::systemTimeZone()));
}

QUrl GoogleWorkspaceSyncService::buildGmailDetailURL(const QString& id) const
{
    return GmailPull::detailURL(m_options.endpoints.gmailApi, id);
}

QCoro::Task<qint64> GoogleWorkspaceSyncService::syncGmail(RecordContext* context, QString accessToken,
                                                          QString accountEmail)
{
    const QPointer<RecordContext> target(context);
    Request listRequest = bearerRequest(buildGmailListURL(), accessToken);
    const GmailListResponse list = co_await sendJSON<GmailListResponse>(std::move(listRequest));
    if (!list.messages || list.messages->isEmpty())
        co_return 0;
    const QList<GmailMessageRef> references =
        list.messages->first(std::min(list.messages->size(), GmailPull::referenceLimit));
    const QUrl webOrigin = m_options.endpoints.gmailWeb;
    qint64 created = 0;
    // One after the other: the next message is asked for once the last is written.
    for (const GmailMessageRef& reference : references) {
        // Only Gmail's own alphabet enters the path; anything else is skipped unasked.
        if (!reference.id || !GmailPull::isPathSafeId(*reference.id))
            continue;
        const QString referenceId = *reference.id;
        Request detail = bearerRequest(buildGmailDetailURL(referenceId), accessToken);
        const GmailMessageResponse message = co_await sendJSON<GmailMessageResponse>(std::move(detail));
        if (writeMessage(live(target), message, referenceId, accountEmail, webOrigin))
            ++created;
    }
    co_return created;
}
