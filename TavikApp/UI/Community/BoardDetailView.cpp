#include "BoardDetailView.h"

#include "BoardLayout.h"
#include "TavikApp/State/Board/BoardScreenState.h"
#include "BoardWidgets.h"
#include "TavikApp/UI/Components/TavikCard.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The thin bar beside a comment that marks it as part of the thread.
class ThreadBar : public QWidget
{
public:
    ThreadBar() { setFixedWidth(int(Theme::Space::section)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar(0, Theme::Space::xs, 3, height() - 2 * Theme::Space::xs);
        QColor color = Theme::leafDeep.current();
        color.setAlphaF(0.3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(bar, 1.5, 1.5);
    }
};

QString commentsTitle(qsizetype count)
{
    return u"댓글 "_s + QString::number(count);
}

} // namespace

BoardDetailView::BoardDetailView(std::shared_ptr<BoardDetailState> state, QWidget* parent)
    : QDialog(parent)
    , m_state(std::move(state))
    , m_titleLabel(new TavikLabel(QString(), Theme::hero(), Theme::text))
    , m_close(tavikIconButton(u"xmark"_s, Theme::textMuted))
    , m_ownerRow(new QWidget)
    , m_edit(BoardWidgets::pill(u"수정"_s, Theme::Tone::secondary, u"pencil"_s))
    , m_delete(BoardWidgets::pill(u"삭제"_s, Theme::Tone::destructive, u"trash"_s))
    , m_body(new TavikLabel(QString(), Theme::body(), Theme::text))
    , m_editTitle(new QLineEdit)
    , m_editBody(BoardWidgets::editor(BoardLayout::editFormEditorMinHeight))
    , m_cancelEdit(BoardWidgets::pill(u"취소"_s, Theme::Tone::quiet))
    , m_save(BoardWidgets::pill(u"저장"_s, Theme::Tone::primary))
    , m_commentRows(new QVBoxLayout)
    , m_commentField(new QLineEdit)
    , m_commentSend(tavikIconButton(u"paperplane.fill"_s, Theme::leafDeep))
    , m_error(new TavikLabel(QString(), Theme::caption(), Theme::danger))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(BoardLayout::detailMinWidth, BoardLayout::detailMinHeight);
    const Api::BoardPostDetail& detail = m_state->detail();
    setWindowTitle(OutsideText::shown(detail.title));

    // Header card.
    m_close->setAccessibleName(u"닫기"_s);
    m_close->setToolTip(u"닫기"_s);
    m_titleLabel->setWordWrap(true);
    auto* header = new QWidget;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(int(Theme::Space::md));
    auto* titleLine = new QHBoxLayout;
    titleLine->addWidget(m_titleLabel, 1);
    titleLine->addWidget(m_close, 0, Qt::AlignTop);
    headerColumn->addLayout(titleLine);
    auto* byline = new QHBoxLayout;
    byline->setSpacing(int(Theme::Space::md));
    auto* author = BoardWidgets::symbolLabel(u"person.fill"_s, detail.authorNickname);
    auto* time = BoardWidgets::symbolLabel(u"clock"_s, BoardScreenState::dateText(detail.createdAt));
    byline->addWidget(author);
    byline->addWidget(time);
    byline->addStretch(1);
    headerColumn->addLayout(byline);
    auto* ownerLine = new QHBoxLayout(m_ownerRow);
    ownerLine->setContentsMargins(0, 0, 0, 0);
    ownerLine->addWidget(m_edit);
    ownerLine->addWidget(m_delete);
    ownerLine->addStretch(1);
    headerColumn->addWidget(m_ownerRow);

    // Body panel and edit form.
    m_body->setWordWrap(true);
    m_body->setMinimumWidth(1);
    m_bodyPanel = new TavikPanel(u"본문"_s, u"text.alignleft"_s, nullptr, m_body);
    m_editTitle->setPlaceholderText(u"제목"_s);
    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(int(Theme::Space::md));
    formColumn->addWidget(m_editTitle);
    formColumn->addWidget(m_editBody);
    auto* formButtons = new QHBoxLayout;
    formButtons->addStretch(1);
    formButtons->addWidget(m_cancelEdit);
    formButtons->addWidget(m_save);
    formColumn->addLayout(formButtons);
    m_editPanel = new TavikPanel(u"글 수정"_s, u"pencil"_s, nullptr, form);

    // Comments panel.
    auto* comments = new QWidget;
    auto* commentsColumn = new QVBoxLayout(comments);
    commentsColumn->setContentsMargins(0, 0, 0, 0);
    commentsColumn->setSpacing(int(Theme::Space::md));
    m_commentRows->setContentsMargins(0, 0, 0, 0);
    m_commentRows->setSpacing(int(Theme::Space::md));
    commentsColumn->addLayout(m_commentRows);
    auto* input = new QHBoxLayout;
    input->setSpacing(int(Theme::Space::md));
    m_commentField->setPlaceholderText(u"댓글을 입력하세요"_s);
    m_commentSend->setAccessibleName(u"댓글 등록"_s);
    m_commentSend->setToolTip(u"댓글 등록"_s);
    input->addWidget(m_commentField, 1);
    input->addWidget(m_commentSend);
    commentsColumn->addLayout(input);
    m_commentsPanel = new TavikPanel(commentsTitle(0), u"bubble.left.and.bubble.right.fill"_s, nullptr, comments);

    m_error->setWordWrap(true);

    // Hidden before it has a parent: a card hidden while never shown sends
    // no hide event, and its overhang would stay on screen.
    m_editPanel->hide();
    auto* page = new QVBoxLayout;
    page->setSpacing(int(Theme::Layout::panelSpacing));
    page->addWidget(tavikCard(header, false));
    page->addWidget(m_bodyPanel);
    page->addWidget(m_editPanel);
    page->addWidget(m_commentsPanel);
    page->addWidget(m_error);
    page->addStretch(1);
    QScrollArea* scroll = BoardWidgets::scrollPage(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tavikWallpaper(scroll, TavikWallpaper::Density::standard));

    BoardDetailState* raw = m_state.get();
    connect(m_close, &QAbstractButton::clicked, this, [raw] { raw->close(); });
    connect(m_edit, &QAbstractButton::clicked, this, [raw] { raw->beginEdit(); });
    connect(m_cancelEdit, &QAbstractButton::clicked, this, [raw] { raw->cancelEdit(); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { BoardDetailState::deletePost(m_state); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { BoardDetailState::saveEdit(m_state); });
    connect(m_commentSend, &QAbstractButton::clicked, this, [this] { BoardDetailState::addComment(m_state); });
    connect(m_commentField, &QLineEdit::returnPressed, this, [this] {
        if (m_state->acceptsCommentReturn())
            BoardDetailState::addComment(m_state);
    });
    connect(m_editTitle, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state->editTitle = text;
        refresh();
    });
    connect(m_editBody, &QPlainTextEdit::textChanged, this, [this] {
        m_state->editBody = m_editBody->toPlainText();
        refresh();
    });
    connect(m_commentField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state->newComment = text;
        refresh();
    });
    connect(raw, &BoardDetailState::changed, this, &BoardDetailView::refresh);
    connect(raw, &BoardDetailState::dismissRequested, this, &QDialog::close);
    refresh();
}

void BoardDetailView::refresh()
{
    const BoardDetailState& state = *m_state;
    const Api::BoardPostDetail& detail = state.detail();
    m_titleLabel->setText(detail.title);
    m_ownerRow->setVisible(detail.isMine && !state.isEditing());
    m_delete->setEnabled(!state.busy());
    m_body->setText(detail.body.isEmpty() ? u"(내용 없음)"_s : detail.body);
    m_bodyPanel->setVisible(!state.isEditing());
    m_editPanel->setVisible(state.isEditing());
    if (m_editTitle->text() != state.editTitle)
        m_editTitle->setText(state.editTitle);
    if (m_editBody->toPlainText() != state.editBody)
        m_editBody->setPlainText(state.editBody);
    m_save->setEnabled(state.canSave());
    if (m_commentField->text() != state.newComment)
        m_commentField->setText(state.newComment);
    m_commentSend->setEnabled(state.canAddComment());
    m_error->setVisible(state.errorMessage().has_value());
    m_error->setText(state.errorMessage().value_or(QString()));
    if (!m_commentsShown || m_shownComments != detail.comments)
        rebuildComments();
    for (TavikIconButton* button : std::as_const(m_commentDeletes)) {
        if (button)
            button->setEnabled(!state.busy());
    }
}

void BoardDetailView::rebuildComments()
{
    const QList<Api::BoardComment>& comments = m_state->detail().comments;
    m_commentsShown = true;
    m_shownComments = comments;
    qDeleteAll(m_commentWidgets);
    m_commentWidgets.clear();
    m_commentDeletes.clear();
    m_commentsPanel->titleLabel()->setText(commentsTitle(comments.size()));
    if (comments.isEmpty()) {
        auto* empty = new TavikEmptyState(u"첫 댓글을 남겨보세요."_s);
        m_commentRows->addWidget(empty);
        m_commentWidgets.append(empty);
        return;
    }
    for (const Api::BoardComment& comment : comments) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(new ThreadBar);
        auto* surface = new TavikInsetSurface(Theme::Space::md);
        auto* column = new QVBoxLayout(surface);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(int(Theme::Space::xs));
        auto* head = new QHBoxLayout;
        head->addWidget(new TavikLabel(comment.authorNickname,
                                       Theme::font(Theme::TextStyle::caption, Theme::Design::standard, QFont::DemiBold),
                                       Theme::tavikDark));
        head->addWidget(
            new TavikLabel(BoardScreenState::dateText(comment.createdAt), Theme::caption(), Theme::textMuted));
        head->addStretch(1);
        TavikIconButton* remove = nullptr;
        if (comment.isMine) {
            remove = tavikIconButton(u"trash"_s, Theme::danger);
            remove->setAccessibleName(u"댓글 삭제"_s);
            remove->setToolTip(u"댓글 삭제"_s);
            const QUuid id = comment.id;
            connect(remove, &QAbstractButton::clicked, this,
                    [this, id] { BoardDetailState::deleteComment(m_state, id); });
            head->addWidget(remove);
        }
        column->addLayout(head);
        auto* body = new TavikLabel(comment.body, Theme::body(), Theme::text);
        body->setWordWrap(true);
        body->setMinimumWidth(1);
        column->addWidget(body);
        line->addWidget(surface, 1);
        m_commentRows->addWidget(row);
        m_commentWidgets.append(row);
        m_commentDeletes.append(remove);
    }
}
