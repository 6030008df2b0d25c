#include "BoardView.h"

#include "BoardComposerView.h"
#include "BoardDetailView.h"
#include "BoardWidgets.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A whole list row that opens its post on a click; its children paint it.
class PostRowButton : public QAbstractButton
{
public:
    PostRowButton()
    {
        setCursor(Qt::PointingHandCursor);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

BoardView::BoardView() : BoardView(ApiService::shared()) {}

BoardView::BoardView(ApiService& api, QWidget* parent)
    : TavikWallpaper(Density::standard, parent)
    , m_state(api)
    , m_openSettings(BoardWidgets::pill(u"설정 열기"_s, Theme::Tone::secondary))
    , m_recheck(BoardWidgets::pill(u"다시 확인"_s, Theme::Tone::quiet))
    , m_errorLabel(new TavikLabel(QString(), Theme::caption(), Theme::danger))
    , m_newPost(BoardWidgets::pill(u"새 글 쓰기"_s, Theme::Tone::primary, u"square.and.pencil"_s))
    , m_refresh(tavikIconButton(u"arrow.clockwise"_s, Theme::link))
    , m_list(new QVBoxLayout)
{
    auto* banner = new TavikHeroBanner(u"게시판"_s, u"느긋하게 서로의 하루를 나눠요."_s, TavikHeroBanner::Mascot::peek,
                                       TavikIllustration::storybook);

    auto* nickname = new QWidget;
    auto* nicknameRow = new QHBoxLayout(nickname);
    nicknameRow->setContentsMargins(0, 0, 0, 0);
    nicknameRow->setSpacing(int(Theme::Space::md));
    auto* nicknameText = new TavikLabel(BoardScreenState::nicknamePanelText, Theme::caption(), Theme::text);
    nicknameText->setWordWrap(true);
    nicknameText->setMinimumWidth(1);
    nicknameRow->addWidget(nicknameText, 1);
    nicknameRow->addWidget(m_openSettings);
    nicknameRow->addWidget(m_recheck);
    m_nicknamePanel =
        new TavikPanel(u"닉네임 설정 필요"_s, u"person.crop.circle.badge.exclamationmark"_s, nullptr, nickname);

    m_errorLabel->setWordWrap(true);
    m_errorLabel->setMinimumWidth(1);
    m_errorPanel = new TavikPanel(u"문제가 발생했어요"_s, u"exclamationmark.triangle.fill"_s, nullptr, m_errorLabel);

    auto* accessory = new QWidget;
    auto* accessoryRow = new QHBoxLayout(accessory);
    accessoryRow->setContentsMargins(0, 0, 0, 0);
    accessoryRow->setSpacing(int(Theme::Space::md));
    accessoryRow->addWidget(m_newPost);
    accessoryRow->addWidget(m_refresh);
    m_refresh->setAccessibleName(u"새로고침"_s);
    m_refresh->setToolTip(u"새로고침"_s);
    auto* list = new QWidget;
    list->setLayout(m_list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(int(Theme::Space::md));
    auto* listPanel = new TavikPanel(u"최근 글"_s, u"list.bullet.rectangle.portrait.fill"_s, accessory, list);

    // Hidden before they have a parent: a card hidden while never shown
    // sends no hide event, and its overhang would stay on screen.
    m_nicknamePanel->hide();
    m_errorPanel->hide();
    auto* page = new QVBoxLayout;
    page->setSpacing(int(Theme::Layout::panelSpacing));
    page->addWidget(banner);
    page->addWidget(m_nicknamePanel);
    page->addWidget(m_errorPanel);
    page->addWidget(listPanel);
    page->addStretch(1);
    QScrollArea* scroll = BoardWidgets::scrollPage(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setWindowTitle(u"게시판"_s);

    connect(m_openSettings, &QAbstractButton::clicked, this, &BoardView::openSettingsRequested);
    connect(m_recheck, &QAbstractButton::clicked, this, [this] { m_state.ensureBoardProfile(true); });
    connect(m_newPost, &QAbstractButton::clicked, this, [this] { openComposer(this); });
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_state.loadPosts(true); });
    connect(&m_state, &BoardScreenState::changed, this, &BoardView::refresh);
    connect(&m_state, &BoardScreenState::postOpened, this, &BoardView::showDetail);
    refresh();
}

void BoardView::showEvent(QShowEvent* event)
{
    TavikWallpaper::showEvent(event);
    if (!event->spontaneous())
        m_state.loadPosts(false);
}

void BoardView::refresh()
{
    m_nicknamePanel->setVisible(m_state.nicknameRequired());
    m_errorPanel->setVisible(m_state.errorMessage().has_value());
    m_errorLabel->setText(m_state.errorMessage().value_or(QString()));
    m_newPost->setEnabled(!m_state.nicknameRequired());
    m_refresh->setEnabled(!m_state.isLoading());
    rebuildRows();

    if (m_state.showNicknameAlert() && !m_alert) {
        auto* alert = new QMessageBox(this);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->setTextFormat(Qt::PlainText);
        alert->setWindowTitle(u"닉네임 설정 필요"_s);
        alert->setText(u"닉네임 설정 필요"_s);
        alert->setInformativeText(BoardScreenState::nicknamePanelText);
        QPushButton* settings = alert->addButton(u"설정 열기"_s, QMessageBox::AcceptRole);
        QPushButton* close = alert->addButton(u"닫기"_s, QMessageBox::RejectRole);
        alert->setEscapeButton(close);
        connect(settings, &QAbstractButton::clicked, this, &BoardView::openSettingsRequested);
        connect(alert, &QDialog::finished, this, [this] { m_state.dismissNicknameAlert(); });
        m_alert = alert;
        alert->open();
        for (QAbstractButton* button : alert->buttons()) {
            if (auto* push = qobject_cast<QPushButton*>(button)) {
                push->setAutoDefault(false);
                push->setDefault(false);
            }
        }
    }
}

void BoardView::rebuildRows()
{
    const QList<Api::BoardPostSummary>& posts = m_state.posts();
    const int placeholder = !posts.isEmpty() ? 2 : m_state.isLoading() ? 0 : 1;
    if (placeholder == m_shownPlaceholder && posts == m_shownPosts)
        return;
    m_shownPlaceholder = placeholder;
    m_shownPosts = posts;
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    if (placeholder != 2) {
        const QString text =
            placeholder == 0 ? u"글을 불러오는 중이에요…"_s : u"아직 글이 없어요. 첫 글을 남겨보세요!"_s;
        m_list->addWidget(new TavikEmptyState(text, {.sleeping = true}));
        return;
    }
    for (const Api::BoardPostSummary& post : posts) {
        QWidget* row = postRow(post);
        m_list->addWidget(row);
        m_rows.append(row);
    }
}

QWidget* BoardView::postRow(const Api::BoardPostSummary& post)
{
    auto* button = new PostRowButton;
    button->setAccessibleName(post.title);
    auto* outer = new QVBoxLayout(button);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new TavikInsetSurface(Theme::Space::md);
    outer->addWidget(surface);
    auto* row = new QHBoxLayout(surface);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Layout::rowSpacing));
    row->addWidget(new TavikIcon(u"doc.text.fill"_s, 30, Theme::lagoon), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(int(Theme::Space::xs));
    auto* titleLine = new QHBoxLayout;
    auto* title = new TavikLabel(
        post.title, Theme::font(Theme::TextStyle::body, Theme::Design::standard, QFont::DemiBold), Theme::text);
    title->setElideMode(Qt::ElideRight);
    titleLine->addWidget(title);
    if (post.isMine)
        titleLine->addWidget(tavikBadge(u"내 글"_s, Theme::leafDeep));
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(int(Theme::Space::md));
    meta->addWidget(BoardWidgets::symbolLabel(u"person.fill"_s, post.authorNickname));
    meta->addWidget(BoardWidgets::symbolLabel(u"clock"_s, BoardScreenState::dateText(post.createdAt)));
    meta->addWidget(BoardWidgets::symbolLabel(u"bubble.left.fill"_s, QString::number(post.commentCount)));
    meta->addStretch(1);
    column->addLayout(meta);
    row->addLayout(column, 1);
    row->addWidget(new TavikSymbolView(u"chevron.right"_s, Theme::caption().pixelSize(), Theme::textMuted));

    const QUuid id = post.id;
    const QString postTitle = post.title;
    connect(button, &QAbstractButton::clicked, this, [this, id] { openPost(id); });
    connect(button, &QWidget::customContextMenuRequested, this, [this, button, id, postTitle](const QPoint& at) {
        QMenu menu(button);
        menu.addAction(TavikSymbols::icon(u"arrow.up.right.square"_s, Theme::text), u"열기"_s, this,
                       [this, id] { openPost(id); });
        menu.addAction(TavikSymbols::icon(u"doc.on.doc"_s, Theme::text), u"제목 복사"_s, this,
                       [postTitle] { copyTitle(postTitle); });
        menu.exec(button->mapToGlobal(at));
    });
    return button;
}

void BoardView::openPost(const QUuid& id)
{
    m_state.openPost(id);
}

void BoardView::copyTitle(const QString& title)
{
    auto* data = new QMimeData;
    data->setText(title);
    QGuiApplication::clipboard()->setMimeData(data);
}

namespace {

// The sheets' links to the board, as coroutines of their own: a lambda that
// is a coroutine must capture nothing.
QCoro::Task<bool> submitToBoard(QPointer<BoardScreenState> state, QString title, QString body)
{
    if (!state)
        co_return false;
    const bool stored = co_await state->submitNewPost(title, body);
    co_return stored;
}

QCoro::Task<void> reloadBoard(QPointer<BoardScreenState> state)
{
    if (state)
        co_await state->loadPosts(false);
}

QCoro::Task<bool> boardReady(QPointer<BoardScreenState> state)
{
    if (!state)
        co_return false;
    const bool ready = co_await state->ensureBoardProfile(true);
    co_return ready;
}

} // namespace

QCoro::Task<void> BoardView::openComposer(QPointer<BoardView> view)
{
    const bool ready = co_await view->m_state.ensureBoardProfile(true);
    if (!view || !ready || view->m_composer)
        co_return;
    const QPointer<BoardScreenState> state(&view->m_state);
    view->m_composer = new BoardComposerView(
        [state](QString title, QString body) { return submitToBoard(state, std::move(title), std::move(body)); }, view);
    view->m_composer->open();
}

void BoardView::showDetail(const Api::BoardPostDetail& detail)
{
    if (m_detail)
        m_detail->close();
    const QPointer<BoardScreenState> state(&m_state);
    const QPointer<BoardView> self(this);
    BoardDetailState::Callbacks callbacks{
        .onChanged = [state] { return reloadBoard(state); },
        .onClose =
            [self] {
                if (self && self->m_detail)
                    self->m_detail->close();
            },
        .ensureReady = [state] { return boardReady(state); },
    };
    auto detailState = std::make_shared<BoardDetailState>(m_state.api(), detail, std::move(callbacks));
    m_detail = new BoardDetailView(std::move(detailState), this);
    m_detail->open();
}
