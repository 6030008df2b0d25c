#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class ApiService;
class MemoModel;
class RecordContext;

// The memo screens' record changes. The editor's memo (none: a new one,
// inserted by the first save and kept for a retry) is saved in the screen's
// record context and then sent to the backend, also when the store refused
// the save: the change stays pending in the context, and the next save of
// anyone stores it. `context` and `api` must outlive the object.
class MemoEditState
{
public:
    struct Values
    {
        QString title;
        QString bodyText;
        QDateTime memoDate;
        std::optional<QDateTime> targetDate;
        bool targetNotified = false;
        QDateTime updatedAt;
    };

    MemoEditState(RecordContext& context, std::shared_ptr<MemoModel> memo, ApiService& api);

    // The edited memo's values as stored when first asked; none for a new memo.
    const std::optional<Values>& loaded();
    // Writes the editor's values and saves; then sends the memo (created
    // once, replaced on every later save). False when the store refused it.
    bool save(const QString& title, const QString& bodyText, const QDateTime& memoDate,
              const std::optional<QDateTime>& targetDate);

    // Deletes the memo, saves and sends the deletion.
    static void remove(RecordContext& context, ApiService& api, const std::shared_ptr<MemoModel>& memo);

private:
    RecordContext& m_context;
    std::shared_ptr<MemoModel> m_memo;
    std::shared_ptr<MemoModel> m_created; // a new memo once inserted
    std::optional<Values> m_loaded;
    ApiService& m_api;
};
