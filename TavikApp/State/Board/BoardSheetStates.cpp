#include "BoardSheetStates.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Utils/UserFacingError.h"

using namespace Qt::StringLiterals;

bool BoardComposerState::canSubmit() const
{
    return !m_submitting && !title.trimmed().isEmpty() && !content.trimmed().isEmpty();
}

QCoro::Task<void> BoardComposerState::submit(std::shared_ptr<BoardComposerState> state)
{
    if (!state->canSubmit())
        co_return;
    state->m_submitting = true;
    emit state->changed();
    bool stored = false;
    try {
        stored = co_await state->m_onSubmit(state->title.trimmed(), state->content.trimmed());
    } catch (const HttpFailure&) {
    }
    state->m_submitting = false;
    emit state->changed();
    if (stored)
        emit state->dismissRequested();
}

BoardDetailState::BoardDetailState(ApiService& api, Api::BoardPostDetail detail, Callbacks callbacks)
    : m_api(api)
    , m_detail(std::move(detail))
    , m_callbacks(std::move(callbacks))
{
}

void BoardDetailState::beginEdit()
{
    editTitle = m_detail.title;
    editBody = m_detail.body;
    m_isEditing = true;
    emit changed();
}

void BoardDetailState::cancelEdit()
{
    m_isEditing = false;
    emit changed();
}

bool BoardDetailState::canSave() const
{
    return !m_busy && !editTitle.trimmed().isEmpty() && !editBody.trimmed().isEmpty();
}

bool BoardDetailState::canAddComment() const
{
    return !m_busy && !newComment.trimmed().isEmpty();
}

void BoardDetailState::close()
{
    if (m_callbacks.onClose)
        m_callbacks.onClose();
    emit dismissRequested();
}

QCoro::Task<bool> BoardDetailState::ready()
{
    if (!m_callbacks.ensureReady)
        co_return true;
    const bool answer = co_await m_callbacks.ensureReady();
    co_return answer;
}

QCoro::Task<bool> BoardDetailState::begin()
{
    if (m_busy)
        co_return false;
    const bool isReady = co_await ready();
    if (!isReady || m_busy)
        co_return false;
    m_busy = true;
    emit changed();
    co_return true;
}

QCoro::Task<void> BoardDetailState::changedOnBoard()
{
    if (m_callbacks.onChanged)
        co_await m_callbacks.onChanged();
}

QCoro::Task<void> BoardDetailState::reload(std::shared_ptr<BoardDetailState> state)
{
    const bool isReady = co_await state->ready();
    if (!isReady)
        co_return;
    try {
        Api::BoardPostDetail answer = co_await state->m_api.getBoardPost(state->m_detail.id);
        state->m_detail = std::move(answer);
        state->m_errorMessage.reset();
    } catch (const HttpFailure&) {
        state->m_errorMessage = UserFacingError::load(u"게시글"_s);
    }
    emit state->changed();
}

QCoro::Task<void> BoardDetailState::saveEdit(std::shared_ptr<BoardDetailState> state)
{
    const bool started = co_await state->begin();
    if (!started)
        co_return;
    std::optional<Api::BoardPostDetail> saved;
    try {
        Api::BoardPostDetail answer = co_await state->m_api.updateBoardPost(
            state->m_detail.id, state->editTitle.trimmed(), state->editBody.trimmed());
        saved = std::move(answer);
    } catch (const HttpFailure&) {
        state->m_errorMessage = UserFacingError::save(u"게시글"_s);
    }
    if (saved) {
        state->m_detail = std::move(*saved);
        state->m_isEditing = false;
        emit state->changed();
        co_await state->changedOnBoard();
    }
    state->m_busy = false;
    emit state->changed();
}

QCoro::Task<void> BoardDetailState::deletePost(std::shared_ptr<BoardDetailState> state)
{
    const bool started = co_await state->begin();
    if (!started)
        co_return;
    bool deleted = false;
    try {
        co_await state->m_api.deleteBoardPost(state->m_detail.id);
        deleted = true;
    } catch (const HttpFailure&) {
        state->m_errorMessage = UserFacingError::remove(u"게시글"_s);
    }
    if (deleted) {
        // The list is current before the sheet goes.
        co_await state->changedOnBoard();
        state->close();
    }
    state->m_busy = false;
    emit state->changed();
}

QCoro::Task<void> BoardDetailState::addComment(std::shared_ptr<BoardDetailState> state)
{
    const QString text = state->newComment.trimmed();
    if (text.isEmpty() || !state->acceptsCommentReturn())
        co_return;
    // From here on, until the end, a second Return starts nothing.
    state->m_addingComment = true;
    const bool isReady = co_await state->ready();
    if (!isReady) {
        state->m_addingComment = false;
        co_return;
    }
    state->m_busy = true;
    emit state->changed();
    bool added = false;
    try {
        co_await state->m_api.addBoardComment(state->m_detail.id, text);
        added = true;
    } catch (const HttpFailure&) {
        state->m_errorMessage = UserFacingError::save(u"댓글"_s);
    }
    if (added) {
        state->newComment.clear();
        emit state->changed();
        co_await reload(state);
        co_await state->changedOnBoard();
    }
    state->m_busy = false;
    state->m_addingComment = false;
    emit state->changed();
}

QCoro::Task<void> BoardDetailState::deleteComment(std::shared_ptr<BoardDetailState> state, QUuid id)
{
    const bool started = co_await state->begin();
    if (!started)
        co_return;
    bool deleted = false;
    try {
        co_await state->m_api.deleteBoardComment(id);
        deleted = true;
    } catch (const HttpFailure&) {
        state->m_errorMessage = UserFacingError::remove(u"댓글"_s);
    }
    if (deleted) {
        co_await reload(state);
        co_await state->changedOnBoard();
    }
    state->m_busy = false;
    emit state->changed();
}
