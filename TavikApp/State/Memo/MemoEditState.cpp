#include "MemoEditState.h"

#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikAppCore/Support/Clock.h"

MemoEditState::MemoEditState(RecordContext& context, std::shared_ptr<MemoModel> memo, ApiService& api)
    : m_context(context)
    , m_memo(std::move(memo))
    , m_api(api)
{
}

const std::optional<MemoEditState::Values>& MemoEditState::loaded()
{
    if (m_memo && !m_loaded) {
        m_loaded = Values{m_memo->title(),      m_memo->bodyText(),       m_memo->memoDate(),
                          m_memo->targetDate(), m_memo->targetNotified(), m_memo->updatedAt()};
    }
    return m_loaded;
}

bool MemoEditState::save(const QString& title, const QString& bodyText, const QDateTime& memoDate,
                         const std::optional<QDateTime>& targetDate)
{
    MemoModel* memo = nullptr;
    if (!m_memo) {
        if (!m_created) {
            m_created = MemoModel::make(title, bodyText, memoDate, targetDate);
            m_context.insert(m_created);
        } else {
            // A retry after a failed save: the same pending record.
            m_created->setTitle(title);
            m_created->setBodyText(bodyText);
            m_created->setMemoDate(memoDate);
            m_created->setTargetDate(targetDate);
            m_created->setUpdatedAt(Clock::now());
        }
        memo = m_created.get();
    } else {
        memo = m_memo.get();
        memo->setTitle(title);
        memo->setBodyText(bodyText);
        memo->setMemoDate(memoDate);
        const std::optional<QDateTime> stored = memo->targetDate();
        // No target counts as the distant past: it never re-arms.
        if (stored != targetDate && targetDate && *targetDate > Clock::now())
            memo->setTargetNotified(false);
        memo->setTargetDate(targetDate);
        memo->setUpdatedAt(Clock::now());
    }
    if (!m_context.save()) {
        m_unsaved = true;
        return false;
    }
    m_unsaved = false;
    if (m_memo)
        CloudDataSyncService::pushMemo(*memo, m_api);
    else
        CloudDataSyncService::createMemo(*memo, m_api);
    return true;
}

void MemoEditState::discardUnsaved()
{
    if (!m_unsaved)
        return;
    // What the failed save left pending is dropped with the sheet.
    if (m_created) {
        m_context.remove(m_created);
        m_created.reset();
    } else if (m_memo && m_loaded) {
        m_memo->setTitle(m_loaded->title);
        m_memo->setBodyText(m_loaded->bodyText);
        m_memo->setMemoDate(m_loaded->memoDate);
        m_memo->setTargetDate(m_loaded->targetDate);
        m_memo->setTargetNotified(m_loaded->targetNotified);
        m_memo->setUpdatedAt(m_loaded->updatedAt);
    }
    m_unsaved = false;
}

void MemoEditState::remove(RecordContext& context, ApiService& api, const std::shared_ptr<MemoModel>& memo)
{
    const QUuid id = memo->id();
    context.remove(memo);
    context.save();
    CloudDataSyncService::deleteMemo(id, api);
}
