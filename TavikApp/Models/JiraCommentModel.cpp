#include "JiraCommentModel.h"

#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"

using namespace Qt::StringLiterals;

const RecordClass& JiraCommentModel::description()
{
    static const RecordClass cls(
        u"JiraCommentModel"_s,
        {
            Fields::uuid(u"id"_s).unique(),
            Fields::text(u"issueKey"_s),
            Fields::text(u"commentId"_s),
            Fields::text(u"author"_s),
            Fields::text(u"text"_s),
            Fields::date(u"createdAt"_s),
            Fields::date(u"capturedAt"_s),
            Fields::boolean(u"isMine"_s),
            Fields::text(u"url"_s).optional(),
        },
        [] { return RecordClass::make<JiraCommentModel>(); },
        {{u"issueKey"_s, u"commentId"_s}, {u"createdAt"_s}});
    return cls;
}

std::shared_ptr<JiraCommentModel> JiraCommentModel::make(QString issueKey, QString commentId, QString author,
                                                         const QString& text, QDateTime createdAt, bool isMine,
                                                         std::optional<QString> url)
{
    auto r = std::make_shared<JiraCommentModel>();
    r->setId(QUuid::createUuid());
    r->setIssueKey(issueKey);
    r->setCommentId(commentId);
    r->setAuthor(author);
    r->setText(Graphemes::cutWithEllipsis(text, maxTextLength));
    r->setCreatedAt(createdAt);
    r->setCapturedAt(Clock::now());
    r->setIsMine(isMine);
    r->setUrl(url);
    return r;
}

