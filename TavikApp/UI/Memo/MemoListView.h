#pragma once

#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QPointer>
#include <functional>
#include <memory>

class ApiService;
class MemoEditorSheet;
class QVBoxLayout;
class RecordContext;
class TavikBadge;
class TavikIconButton;
class TavikLabel;
class TavikPillButton;

// One memo of the pad: date stamp, title, body, target, edit and delete.
class MemoRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 soonSeconds = 172'800;

    MemoRow(const MemoModel& memo, std::function<void()> onOpen, std::function<void()> onDelete,
            QWidget* parent = nullptr);

    // "(제목 없음)" for an empty title only.
    static QString titleText(const QString& title);
    // "yyyy-MM-dd", local.
    static QString dateText(const QDateTime& date);
    // Before `now`: danger; up to 48 h after it, both ends included: warning; later: link.
    static AdaptiveColor targetColor(const QDateTime& target, const QDateTime& now);

    TavikLabel* titleLabel() const { return m_title; }
    TavikLabel* bodyLabel() const { return m_body; }
    TavikLabel* targetLabel() const { return m_target; }
    TavikIconButton* editButton() const { return m_edit; }
    TavikIconButton* deleteButton() const { return m_delete; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onOpen;
    TavikLabel* m_title;
    TavikLabel* m_body = nullptr;
    TavikLabel* m_target = nullptr;
    QWidget* m_text;
    TavikIconButton* m_edit;
    TavikIconButton* m_delete;
};

// The memo pad: every memo, newest memo date first, with the editor sheets.
class MemoListView : public TavikWallpaper
{
    Q_OBJECT

public:
    // `context` and `api` must outlive the screen.
    MemoListView(RecordContext& context, ApiService& api, QWidget* parent = nullptr);
    ~MemoListView() override;

    TavikPillButton* newMemoButton() const { return m_newMemo; }
    TavikBadge* countBadge() const { return m_count; }
    QList<MemoRow*> rows() const { return m_rows; }
    MemoEditorSheet* editor() const;

    void openEditor(std::shared_ptr<MemoModel> memo); // null: a new memo
    // Removes and saves (a failed save is dropped), then asks the backend.
    void deleteMemo(const std::shared_ptr<MemoModel>& memo);

private:
    void rebuild();
    // After a refused save the list shows the memos as the context holds them.
    void showPending();

    RecordContext& m_context;
    ApiService& m_api;
    std::unique_ptr<TypedRecordListModel<MemoModel>> m_model;
    TavikPillButton* m_newMemo;
    TavikBadge* m_count;
    QVBoxLayout* m_list;
    QList<MemoRow*> m_rows;
    QPointer<MemoEditorSheet> m_editor;
    bool m_rebuildQueued = false;
};
