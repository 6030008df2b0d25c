#include "CommunityChatView.h"

#include "BoardWidgets.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/ChatHubConnection.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/UserFacingError.h"
#include "TavikApp/Utils/AppNotifications.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString CommunityChatView::nicknameNotice = u"채팅을 사용하려면 커뮤니티 닉네임을 먼저 설정해야 합니다."_s;
const QString CommunityChatView::nicknameMissing = u"채팅을 사용하려면 닉네임을 먼저 설정해야 합니다."_s;

CommunityChatView::CommunityChatView() : CommunityChatView(ApiService::shared()) {}

CommunityChatView::CommunityChatView(ApiService& api, HubFactory makeHub, QWidget* parent)
    : TavikWallpaper(Density::standard, parent)
    , m_api(api)
    , m_makeHub(std::move(makeHub))
    , m_model(new ChatLayout::MessageModel(this))
    , m_list(new QListView)
    , m_openSettings(BoardWidgets::pill(u"설정 열기"_s, Theme::Tone::secondary))
    , m_recheck(BoardWidgets::pill(u"다시 확인"_s, Theme::Tone::quiet))
    , m_error(new TavikLabel(QString(), Theme::caption(), Theme::danger))
    , m_input(new QLineEdit)
    , m_send(tavikIconButton(u"paperplane.fill"_s, Theme::leafDeep))
{
    setWindowTitle(u"채팅"_s);
    auto* banner = new TavikHeroBanner(u"채팅"_s, u"모두가 함께 있는 단체 채팅방이에요."_s,
                                       TavikHeroBanner::Mascot::hanging, TavikIllustration::storybook);
    auto* bannerBox = new QWidget;
    auto* bannerLayout = new QVBoxLayout(bannerBox);
    const int pad = int(Theme::Layout::sectionSpacing);
    bannerLayout->setContentsMargins(pad, pad, pad, pad);
    bannerLayout->addWidget(banner);
    auto* divider = new TavikDivider;
    auto* faint = new QGraphicsOpacityEffect(divider);
    faint->setOpacity(0.4);
    divider->setGraphicsEffect(faint);

    m_list->setModel(m_model);
    m_list->setItemDelegate(new ChatLayout::BubbleDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setContentsMargins(0, pad, 0, pad);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(u"QListView { background: transparent; }"_s);
    m_list->setAccessibleName(u"메시지 목록"_s);
    auto* emptyBox = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyBox);
    emptyLayout->setContentsMargins(pad, pad + int(Theme::Space::section), pad, pad);
    emptyLayout->addWidget(new TavikEmptyState(u"아직 메시지가 없어요. 인사를 건네보세요!"_s, {.sleeping = true}));
    emptyLayout->addStretch(1);
    m_empty = emptyBox;

    // Composer.
    auto* composer = new TavikInsetSurface(Theme::Layout::sectionSpacing, Theme::surfaceSoft);
    auto* column = new QVBoxLayout(composer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::xs));
    m_notice = new TavikInsetSurface(TavikInsetSurface::defaultPadding, Theme::honey.opacity(0.14));
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->setSpacing(int(Theme::Space::md));
    auto* noticeText = new TavikLabel(nicknameNotice, Theme::caption(), Theme::text);
    noticeText->setWordWrap(true);
    noticeText->setMinimumWidth(1);
    noticeRow->addWidget(noticeText, 1);
    noticeRow->addWidget(m_openSettings);
    noticeRow->addWidget(m_recheck);
    m_notice->hide();
    column->addWidget(m_notice);
    m_error->setWordWrap(true);
    m_error->setMinimumWidth(1);
    m_error->hide();
    column->addWidget(m_error);
    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(int(Theme::Space::md));
    m_input->setPlaceholderText(u"메시지를 입력하세요"_s);
    m_input->setFont(Theme::body());
    inputRow->addWidget(m_input, 1);
    m_send->setAccessibleName(u"메시지 보내기"_s);
    m_send->setToolTip(u"메시지 보내기"_s);
    inputRow->addWidget(m_send);
    column->addLayout(inputRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bannerBox);
    layout->addWidget(divider);
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_list, 1);
    layout->addWidget(composer);

    connect(m_input, &QLineEdit::returnPressed, this, [this] { send(); });
    connect(m_input, &QLineEdit::textChanged, this, &CommunityChatView::refresh);
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
    connect(m_openSettings, &QAbstractButton::clicked, this, &CommunityChatView::openSettings);
    connect(m_recheck, &QAbstractButton::clicked, this, [this] { prepareAndConnect(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CommunityChatView::scrollToEnd);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CommunityChatView::scrollToEnd);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        if (!index.isValid())
            return;
        const QString body = index.data(Qt::DisplayRole).toString();
        QMenu menu(m_list);
        menu.addAction(TavikSymbols::icon(u"doc.on.doc"_s, Theme::text), u"메시지 복사"_s, this,
                       [body] { copyBody(body); });
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    refresh();
}

CommunityChatView::~CommunityChatView()
{
    disconnectChat();
}

ChatHubConnection* CommunityChatView::hub() const
{
    return m_hub;
}

void CommunityChatView::showEvent(QShowEvent* event)
{
    TavikWallpaper::showEvent(event);
    if (event->spontaneous())
        return;
    m_model->setIdentity(ChatLayout::Identity::read());
    connectChat();
}

void CommunityChatView::hideEvent(QHideEvent* event)
{
    TavikWallpaper::hideEvent(event);
    if (!event->spontaneous())
        disconnectChat();
}

void CommunityChatView::connectChat()
{
    prepareAndConnect();
}

void CommunityChatView::disconnectChat()
{
    if (!m_hub)
        return;
    ChatHubConnection* hub = m_hub;
    m_hub = nullptr;
    hub->stop();
    m_connected = false;
    hub->deleteLater();
}

void CommunityChatView::setError(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
}

void CommunityChatView::refresh()
{
    m_notice->setVisible(m_nicknameRequired);
    m_error->setVisible(m_errorMessage.has_value());
    m_error->setText(m_errorMessage.value_or(QString()));
    m_input->setEnabled(!m_nicknameRequired);
    m_send->setEnabled(!m_nicknameRequired && !m_sending && !m_input->text().trimmed().isEmpty());
    const bool empty = m_model->rowCount() == 0;
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
    showAlertIfAsked();
}

void CommunityChatView::showAlertIfAsked()
{
    if (!m_showNicknameAlert || m_alert)
        return;
    auto* alert = new QMessageBox(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowTitle(u"닉네임 설정 필요"_s);
    alert->setText(u"닉네임 설정 필요"_s);
    alert->setInformativeText(nicknameNotice);
    QPushButton* settings = alert->addButton(u"설정 열기"_s, QMessageBox::AcceptRole);
    QPushButton* close = alert->addButton(u"닫기"_s, QMessageBox::RejectRole);
    alert->setEscapeButton(close);
    connect(settings, &QAbstractButton::clicked, this, &CommunityChatView::openSettings);
    connect(alert, &QDialog::finished, this, [this] { m_showNicknameAlert = false; });
    m_alert = alert;
    alert->open();
}

void CommunityChatView::openSettings()
{
    AppNotifications::post(AppNotifications::Name::openSettings);
}

void CommunityChatView::copyBody(const QString& body)
{
    auto* data = new QMimeData;
    data->setText(body);
    QGuiApplication::clipboard()->setMimeData(data);
}

void CommunityChatView::append(const Api::CommunityChatMessage& message)
{
    m_model->append(message);
}

void CommunityChatView::scrollToEnd()
{
    const int count = m_model->rowCount();
    const bool changed = count != m_shownCount;
    m_shownCount = count;
    m_model->setIdentity(ChatLayout::Identity::read());
    refresh();
    if (!changed || count == 0)
        return;
    // After the view has laid the new rows out.
    QTimer::singleShot(0, this, [self = QPointer<CommunityChatView>(this)] {
        if (!self)
            return;
        QScrollBar* bar = self->m_list->verticalScrollBar();
        auto* animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(200);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QCoro::Task<void> CommunityChatView::prepareAndConnect()
{
    if (m_preparing || m_hub)
        co_return;
    m_preparing = true;
    const QPointer<CommunityChatView> self(this);
    const bool ready = co_await ensureChatProfile(true);
    if (!self)
        co_return;
    if (!ready) {
        disconnectChat();
        m_preparing = false;
        co_return;
    }
    co_await loadHistory();
    if (!self)
        co_return;
    const QUrl origin = m_api.origin();
    const QString email = CommunityIdentity::resolveEmail();
    ChatHubConnection* hub = m_makeHub ? m_makeHub(origin, email) : new ChatHubConnection(origin, email);
    hub->setParent(this);
    connect(hub, &ChatHubConnection::messageReceived, this, [this, hub](const Api::CommunityChatMessage& message) {
        if (hub == m_hub)
            append(message);
    });
    connect(hub, &ChatHubConnection::connectedChanged, this, [this, hub](bool connected) {
        if (hub == m_hub)
            onConnectedChanged(connected);
    });
    m_hub = hub;
    hub->start();
    m_preparing = false;
}

void CommunityChatView::onConnectedChanged(bool connected)
{
    m_connected = connected;
    // What was sent while the hub was away reaches nobody over the hub.
    if (connected)
        catchUp();
}

QCoro::Task<void> CommunityChatView::catchUp()
{
    const QPointer<CommunityChatView> self(this);
    ApiService& api = m_api;
    std::optional<QList<Api::CommunityChatMessage>> recent;
    try {
        QList<Api::CommunityChatMessage> answer = co_await api.getChatMessages(50);
        recent = std::move(answer);
    } catch (const HttpFailure&) {
    }
    if (!self || !recent)
        co_return;
    for (const Api::CommunityChatMessage& message : *recent)
        m_model->append(message);
}

QCoro::Task<bool> CommunityChatView::ensureChatProfile(bool showAlert)
{
    if (CommunityIdentity::hasUsableProfile()) {
        m_nicknameRequired = false;
        refresh();
        co_return true;
    }
    const QPointer<CommunityChatView> self(this);
    ApiService& api = m_api;
    std::optional<Api::ProfileResponse> profile;
    try {
        Api::ProfileResponse answer = co_await api.getProfile();
        profile = std::move(answer);
    } catch (const HttpFailure&) {
    }
    if (!self)
        co_return false;
    if (!profile) {
        setError(UserFacingError::load(u"프로필"_s));
        refresh();
        co_return false;
    }
    CommunityIdentity::setProfile(profile->id, profile->nickname, profile->email);
    m_model->setIdentity(ChatLayout::Identity::read());
    if (!CommunityIdentity::isUsableNickname(profile->nickname)) {
        m_nicknameRequired = true;
        setError(nicknameMissing);
        if (showAlert)
            m_showNicknameAlert = true;
        refresh();
        co_return false;
    }
    m_nicknameRequired = false;
    setError(std::nullopt);
    refresh();
    co_return true;
}

QCoro::Task<void> CommunityChatView::loadHistory()
{
    const QPointer<CommunityChatView> self(this);
    ApiService& api = m_api;
    std::optional<QList<Api::CommunityChatMessage>> history;
    try {
        QList<Api::CommunityChatMessage> answer = co_await api.getChatMessages(50);
        history = std::move(answer);
    } catch (const HttpFailure&) {
    }
    if (!self)
        co_return;
    if (history) {
        m_model->replaceAll(std::move(*history));
        setError(std::nullopt);
    } else {
        setError(UserFacingError::load(u"채팅 내역"_s));
    }
    refresh();
}

QCoro::Task<void> CommunityChatView::send()
{
    // A send under way, its gate check included, takes no second Return.
    if (m_sending)
        co_return;
    const QString text = m_input->text().trimmed();
    if (text.isEmpty())
        co_return;
    m_sending = true;
    refresh();
    const QPointer<CommunityChatView> self(this);
    const bool ready = co_await ensureChatProfile(true);
    if (!self)
        co_return;
    if (!ready) {
        m_sending = false;
        refresh();
        co_return;
    }
    ApiService& api = m_api;
    const QPointer<ChatHubConnection> hub = m_hub;
    bool sent = false;
    std::optional<Api::CommunityChatMessage> posted;
    try {
        if (hub && m_connected) {
            co_await hub->send(text);
        } else {
            Api::CommunityChatMessage answer = co_await api.sendChatMessage(text);
            posted = std::move(answer);
        }
        sent = true;
    } catch (const DescribedError&) {
    }
    if (!self)
        co_return;
    m_sending = false;
    if (sent) {
        if (posted)
            m_model->append(*posted);
        m_input->clear();
    } else {
        setError(UserFacingError::send(u"메시지"_s));
    }
    refresh();
}
