#pragma once

#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QUuid>
#include <functional>
#include <memory>

class AppState;
class QCheckBox;
class QVBoxLayout;
class RecordContext;
class TavikBadge;
class TavikIconButton;
class TavikLabel;
class TavikPanel;
class TavikPillButton;

// One notification: icon, title, body, time and its buttons, unread or read
// as the panel that builds it says.
class NotificationRow : public QWidget
{
    Q_OBJECT

public:
    NotificationRow(const AppNotificationModel& notification, bool isRead, std::function<void()> onMarkRead,
                    std::function<void()> onDelete, QWidget* parent = nullptr);

    // The symbol of a kind: "memo-target", "punch-reminder", else "bell".
    static QString icon(const QString& kind);
    // "MM-dd HH:mm", local.
    static QString timeText(const QDateTime& createdAt);

    QUuid notificationId() const { return m_id; }
    bool isRead() const { return m_read; }
    QString iconName() const { return m_icon; }
    TavikLabel* titleLabel() const { return m_title; }
    TavikLabel* bodyLabel() const { return m_body; }
    TavikIconButton* markReadButton() const { return m_markRead; }
    TavikIconButton* deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUuid m_id;
    bool m_read;
    QString m_icon;
    TavikLabel* m_title;
    TavikLabel* m_body = nullptr;
    TavikIconButton* m_markRead = nullptr;
    TavikIconButton* m_delete;
};

// The in-app notifications: an unread and a read panel over a live list of
// the records, newest first. Every change goes through the central state.
class NotificationCenterView : public TavikWallpaper
{
    Q_OBJECT

public:
    static constexpr int readRowLimit = 30;

    NotificationCenterView(AppState& appState, RecordContext& context, QWidget* parent = nullptr);
    ~NotificationCenterView() override;

    TavikPillButton* markAllButton() const { return m_markAll; }
    QCheckBox* showReadToggle() const { return m_showRead; }
    TavikBadge* unreadBadge() const { return m_unreadBadge; }
    TavikBadge* readBadge() const { return m_readBadge; }
    TavikPanel* readPanel() const { return m_readPanel; }
    QList<NotificationRow*> unreadRows() const { return m_unreadRows; }
    QList<NotificationRow*> readRows() const { return m_readRows; }

private:
    void rebuild();

    AppState& m_state;
    std::unique_ptr<TypedRecordListModel<AppNotificationModel>> m_model;
    TavikPillButton* m_markAll;
    QCheckBox* m_showRead;
    TavikBadge* m_unreadBadge;
    TavikBadge* m_readBadge;
    TavikPanel* m_readPanel;
    QVBoxLayout* m_unreadList;
    QVBoxLayout* m_readList;
    QList<NotificationRow*> m_unreadRows;
    QList<NotificationRow*> m_readRows;
    bool m_rebuildQueued = false;
};
