#include "NotificationCenterView.h"

#include "TavikApp/State/AppState.h"
#include "TavikApp/State/CaptureController.h"
#include "TavikApp/UI/Community/BoardWidgets.h"
#include "TavikApp/UI/Components/RowChanges.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/LocaleFormat.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NotificationRow::NotificationRow(const AppNotificationModel& notification, bool isRead,
                                 std::function<void()> onMarkRead, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , m_id(notification.id())
    , m_read(isRead)
    , m_icon(icon(notification.kind()))
    , m_title(new TavikLabel(notification.title(),
                             Theme::font(Theme::TextStyle::body, Theme::Design::rounded, QFont::DemiBold),
                             isRead ? Theme::textMuted : Theme::text))
    , m_delete(tavikIconButton(u"trash"_s, Theme::danger))
{
    auto* row = new QHBoxLayout(this);
    const int pad = int(Theme::Space::lg);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(int(Theme::Space::lg));
    row->addWidget(new TavikSymbolView(m_icon, 18, isRead ? Theme::textMuted : Theme::warning), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(int(Theme::Space::xxs));
    m_title->setWordWrap(true);
    m_title->setMinimumWidth(1);
    column->addWidget(m_title);
    const std::optional<QString> body = notification.bodyText();
    if (body && !body->isEmpty()) {
        m_body = new TavikLabel(*body, Theme::caption(), Theme::textMuted);
        m_body->setWordWrap(true);
        m_body->setMinimumWidth(1);
        m_body->setMaximumHeight(m_body->fontMetrics().lineSpacing() * 3 + 2);
        column->addWidget(m_body);
    }
    column->addWidget(new TavikLabel(timeText(notification.createdAt()),
                                     Theme::font(Theme::TextStyle::caption2, Theme::Design::rounded),
                                     Theme::textMuted));
    row->addLayout(column, 1);
    if (!isRead) {
        m_markRead = tavikIconButton(u"checkmark.circle"_s, Theme::success);
        m_markRead->setAccessibleName(u"읽음 처리"_s);
        m_markRead->setToolTip(u"읽음 처리"_s);
        connect(m_markRead, &QAbstractButton::clicked, this, [action = std::move(onMarkRead)] { action(); });
        row->addWidget(m_markRead, 0, Qt::AlignTop);
    }
    m_delete->setAccessibleName(u"삭제"_s);
    m_delete->setToolTip(u"삭제"_s);
    connect(m_delete, &QAbstractButton::clicked, this, [action = std::move(onDelete)] { action(); });
    row->addWidget(m_delete, 0, Qt::AlignTop);
}

QString NotificationRow::icon(const QString& kind)
{
    if (kind == u"memo-target"_s)
        return u"note.text.badge.plus"_s;
    if (kind == u"punch-reminder"_s)
        return u"clock.badge.exclamationmark"_s;
    return u"bell"_s;
}

QString NotificationRow::timeText(const QDateTime& createdAt)
{
    return LocaleFormat::pattern(createdAt, u"MM-dd HH:mm"_s);
}

void NotificationRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen((m_read ? Theme::border : Theme::warning.opacity(0.5)).current(), 1));
    painter.setBrush((m_read ? Theme::surface : Theme::warning.opacity(0.06)).current());
    painter.drawRoundedRect(box, Theme::Radius::card, Theme::Radius::card);
}

NotificationCenterView::NotificationCenterView(AppState& appState, RecordContext& context, QWidget* parent)
    : TavikWallpaper(Density::playful, parent)
    , m_state(appState)
    , m_model(std::make_unique<TypedRecordListModel<AppNotificationModel>>(
          context, FetchDescriptor{Where::all(), {{u"createdAt"_s, false}}}))
    , m_markAll(BoardWidgets::pill(u"모두 읽음"_s, Theme::Tone::secondary, u"checkmark.circle.fill"_s))
    , m_showRead(new QCheckBox(u"읽은 알림 보기"_s))
    , m_unreadBadge(new TavikBadge(u"0"_s, Theme::textMuted))
    , m_readBadge(new TavikBadge(u"0"_s, Theme::lagoon))
    , m_unreadList(new QVBoxLayout)
    , m_readList(new QVBoxLayout)
{
    setWindowTitle(u"알림"_s);
    m_showRead->setChecked(true);
    m_showRead->setFont(Theme::caption());
    auto* accessory = new QWidget;
    auto* controls = new QHBoxLayout(accessory);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(int(Theme::Space::md));
    controls->addWidget(m_markAll, 0, Qt::AlignVCenter);
    controls->addWidget(m_showRead, 0, Qt::AlignVCenter);
    auto* banner = new TavikHeroBanner(u"앱 알림"_s, u"메모 목표일·일정 등이 도래하면 여기로 떨어집니다."_s,
                                       TavikHeroBanner::Mascot::peek, TavikIllustration::storybook, accessory);

    auto listBox = [](QVBoxLayout* list) {
        auto* box = new QWidget;
        box->setLayout(list);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(int(Theme::Layout::rowCardSpacing));
        return box;
    };
    auto* unreadPanel = new TavikPanel(u"읽지 않음"_s, u"bell.badge.fill"_s, m_unreadBadge, listBox(m_unreadList));
    m_readPanel = new TavikPanel(u"읽음"_s, u"tray.full"_s, m_readBadge, listBox(m_readList));

    auto* page = new QVBoxLayout;
    page->setSpacing(int(Theme::Layout::sectionSpacing));
    page->addWidget(banner);
    page->addWidget(unreadPanel);
    page->addWidget(m_readPanel);
    page->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BoardWidgets::scrollPage(page));

    connect(m_markAll, &QAbstractButton::clicked, this, [this] { m_state.captures().markAllNotificationsRead(); });
    connect(m_showRead, &QCheckBox::toggled, this, [this](bool on) { m_readPanel->setVisible(on); });
    // One rebuild after a burst of row changes (a save moves many rows).
    auto queue = [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    };
    onRowChanges(m_model.get(), this, queue);
    rebuild();
}

NotificationCenterView::~NotificationCenterView() = default;

void NotificationCenterView::rebuild()
{
    m_rebuildQueued = false;
    for (QVBoxLayout* list : {m_unreadList, m_readList}) {
        while (QLayoutItem* item = list->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    m_unreadRows.clear();
    m_readRows.clear();
    int readCount = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const std::shared_ptr<AppNotificationModel> notification = m_model->at(row);
        const QUuid id = notification->id();
        auto remove = [this, id] { m_state.captures().deleteNotification(id); };
        if (!notification->isRead()) {
            auto* widget = new NotificationRow(
                *notification, false, [this, id] { m_state.captures().markNotificationRead(id); }, remove);
            m_unreadList->addWidget(widget);
            m_unreadRows.append(widget);
        } else if (++readCount <= readRowLimit) {
            auto* widget = new NotificationRow(*notification, true, [] {}, remove);
            m_readList->addWidget(widget);
            m_readRows.append(widget);
        }
    }
    if (m_unreadRows.isEmpty())
        m_unreadList->addWidget(new TavikEmptyState(u"읽지 않은 알림이 없습니다. 잠시 쉬어가요."_s, {.sleeping = true}));
    if (readCount == 0)
        m_readList->addWidget(new TavikEmptyState(u"아직 읽은 알림이 없습니다."_s, {.sleeping = true}));
    m_markAll->setVisible(!m_unreadRows.isEmpty());
    m_unreadBadge->setText(QString::number(m_unreadRows.size()));
    m_unreadBadge->setColor(m_unreadRows.isEmpty() ? Theme::textMuted : Theme::danger);
    m_readBadge->setText(QString::number(readCount));
}
