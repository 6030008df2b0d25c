#pragma once

#include "TavikApp/Models/Store/Record.h"

// One comment on a Jira issue, named by the issue's key.
class JiraCommentModel : public Record
{
public:
    struct F
    {
        enum : int { id, issueKey, commentId, author, text, createdAt, capturedAt, isMine, url };
    };
    static const RecordClass& description();
    JiraCommentModel() : Record(description()) {}

    static constexpr qsizetype maxTextLength = 800;

    // `text` is cut to maxTextLength characters plus "…".
    static std::shared_ptr<JiraCommentModel> make(QString issueKey, QString commentId, QString author,
                                                  const QString& text, QDateTime createdAt, bool isMine,
                                                  std::optional<QString> url);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, issueKey, setIssueKey, F::issueKey)
    TAVIK_FIELD(QString, commentId, setCommentId, F::commentId)
    TAVIK_FIELD(QString, author, setAuthor, F::author)
    TAVIK_FIELD(QString, text, setText, F::text)
    TAVIK_FIELD(QDateTime, createdAt, setCreatedAt, F::createdAt)
    TAVIK_FIELD(QDateTime, capturedAt, setCapturedAt, F::capturedAt)
    TAVIK_FIELD(bool, isMine, setIsMine, F::isMine)
    TAVIK_FIELD(std::optional<QString>, url, setUrl, F::url)
};
