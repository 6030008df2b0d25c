#pragma once

#include "TavikApp/Services/Api/ApiCommunityRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class ApiService;

// The state of the board's two sheets, apart from their dialogs: each
// operation holds its state object until it ends, so closing a sheet while
// an answer is outstanding touches no deleted widget, and the backend
// change and the board's refresh still happen. Main thread. Every change
// emits changed().

// The new-post sheet.
class BoardComposerState : public QObject
{
    Q_OBJECT

public:
    // Answers true when the post was stored; gets texts trimmed and never empty.
    using Submit = std::function<QCoro::Task<bool>(QString title, QString body)>;

    explicit BoardComposerState(Submit onSubmit) : m_onSubmit(std::move(onSubmit)) {}

    QString title;
    QString content;
    bool submitting() const { return m_submitting; }
    // Not submitting, and both texts hold more than white space.
    bool canSubmit() const;

    // One submission: submitting while the answer is awaited; on true, dismissRequested.
    static QCoro::Task<void> submit(std::shared_ptr<BoardComposerState> state);

Q_SIGNALS:
    void changed();
    void dismissRequested();

private:
    Submit m_onSubmit;
    bool m_submitting = false;
};

// The post-detail sheet with its comments.
class BoardDetailState : public QObject
{
    Q_OBJECT

public:
    struct Callbacks
    {
        std::function<QCoro::Task<void>()> onChanged;   // the board refreshes its list
        std::function<void()> onClose;                  // the board lets the sheet go
        std::function<QCoro::Task<bool>()> ensureReady; // the board's nickname gate
    };

    BoardDetailState(ApiService& api, Api::BoardPostDetail detail, Callbacks callbacks);

    const Api::BoardPostDetail& detail() const { return m_detail; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isEditing() const { return m_isEditing; }

    QString editTitle;
    QString editBody;
    QString newComment;

    // "수정": the form holds the post's texts. "취소": back, nothing saved.
    void beginEdit();
    void cancelEdit();
    bool canSave() const;
    bool canAddComment() const;
    // Return in the comment field starts nothing while an operation runs.
    bool acceptsCommentReturn() const { return !m_busy && !m_addingComment; }
    // The close button.
    void close();

    static QCoro::Task<void> reload(std::shared_ptr<BoardDetailState> state);
    static QCoro::Task<void> saveEdit(std::shared_ptr<BoardDetailState> state);
    static QCoro::Task<void> deletePost(std::shared_ptr<BoardDetailState> state);
    static QCoro::Task<void> addComment(std::shared_ptr<BoardDetailState> state);
    static QCoro::Task<void> deleteComment(std::shared_ptr<BoardDetailState> state, QUuid id);

Q_SIGNALS:
    void changed();
    // After onClose: the sheet closes.
    void dismissRequested();

private:
    QCoro::Task<bool> ready();
    // Not busy, the gate passed: busy from here on. The caller holds the state.
    QCoro::Task<bool> begin();
    QCoro::Task<void> changedOnBoard();

    ApiService& m_api;
    Api::BoardPostDetail m_detail;
    Callbacks m_callbacks;
    bool m_busy = false;
    bool m_addingComment = false;
    std::optional<QString> m_errorMessage;
    bool m_isEditing = false;
};
