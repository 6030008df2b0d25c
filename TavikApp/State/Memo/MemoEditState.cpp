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
    bool created = false;
    if (!m_memo) {
        if (!m_created) {
            m_created = MemoModel::make(title, bodyText, memoDate, targetDate);
            m_context.insert(m_created);
            created = true;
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
    // A refused save is not held back: the backend gets the memo all the
    // same, and the change waits in the context for the next save.
    const bool saved = m_context.save();
    if (created)
        CloudDataSyncService::createMemo(*memo, m_api);
    else
        CloudDataSyncService::pushMemo(*memo, m_api);
    return saved;
}

void MemoEditState::remove(RecordContext& context, ApiService& api, const std::shared_ptr<MemoModel>& memo)
{
    const QUuid id = memo->id();
    context.remove(memo);
    context.save();
    CloudDataSyncService::deleteMemo(id, api);
}
