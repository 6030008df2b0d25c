#pragma once

#include "BoardComposerView.h"
#include "BoardDetailView.h"
#include "TavikApp/State/Board/BoardScreenState.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QMessageBox>
#include <QPointer>

class ApiService;
class QVBoxLayout;
class TavikIconButton;
class TavikLabel;
class TavikPanel;
class TavikPillButton;

// The community board: the newest posts, the nickname panel and alert, the
// composer and detail sheets. The posts load each time the screen is shown.
// "설정 열기" emits openSettingsRequested (the shell opens its settings window).
class BoardView : public TavikWallpaper
{
    Q_OBJECT

public:
    // `api` must outlive the screen and every operation it starts.
    explicit BoardView(ApiService& api, QWidget* parent = nullptr);
    BoardView();

    BoardScreenState& state() { return m_state; }
    TavikPanel* nicknamePanel() const { return m_nicknamePanel; }
    TavikPillButton* openSettingsButton() const { return m_openSettings; }
    TavikPillButton* recheckButton() const { return m_recheck; }
    TavikPanel* errorPanel() const { return m_errorPanel; }
    TavikLabel* errorLabel() const { return m_errorLabel; }
    TavikPillButton* newPostButton() const { return m_newPost; }
    TavikIconButton* refreshButton() const { return m_refresh; }
    // The rows on show, in list order.
    QList<QWidget*> postRows() const { return m_rows; }
    QMessageBox* nicknameAlert() const { return m_alert; }
    BoardComposerView* composer() const { return m_composer; }
    BoardDetailView* detail() const { return m_detail; }

    // What the rows' menus do.
    void openPost(const QUuid& id);
    static void copyTitle(const QString& title);

Q_SIGNALS:
    void openSettingsRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildRows();
    QWidget* postRow(const Api::BoardPostSummary& post);
    static QCoro::Task<void> openComposer(QPointer<BoardView> view);
    void showDetail(const Api::BoardPostDetail& detail);

    BoardScreenState m_state;
    TavikPanel* m_nicknamePanel;
    TavikPillButton* m_openSettings;
    TavikPillButton* m_recheck;
    TavikPanel* m_errorPanel;
    TavikLabel* m_errorLabel;
    TavikPillButton* m_newPost;
    TavikIconButton* m_refresh;
    QVBoxLayout* m_list;
    QList<QWidget*> m_rows;
    QList<Api::BoardPostSummary> m_shownPosts;
    int m_shownPlaceholder = -1; // 0 loading, 1 empty, 2 rows
    QPointer<QMessageBox> m_alert;
    QPointer<BoardComposerView> m_composer;
    QPointer<BoardDetailView> m_detail;
};
