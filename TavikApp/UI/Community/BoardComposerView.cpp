#include "BoardComposerView.h"

#include "BoardLayout.h"
#include "BoardWidgets.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BoardComposerView::BoardComposerView(BoardComposerState::Submit onSubmit, QWidget* parent)
    : QDialog(parent)
    , m_state(std::make_shared<BoardComposerState>(std::move(onSubmit)))
    , m_title(new QLineEdit)
    , m_body(BoardWidgets::editor(BoardLayout::composerEditorMinHeight))
    , m_cancel(BoardWidgets::pill(u"취소"_s, Theme::Tone::quiet))
    , m_submit(BoardWidgets::pill(u"등록"_s, Theme::Tone::primary))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(u"새 글 쓰기"_s);
    setMinimumSize(BoardLayout::composerMinWidth, BoardLayout::composerMinHeight);

    m_title->setPlaceholderText(u"제목"_s);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int padding = int(Theme::Layout::screenPadding);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(int(Theme::Layout::panelSpacing));
    column->addWidget(new TavikLabel(u"새 글 쓰기"_s, Theme::title(), Theme::text));
    column->addWidget(m_title);
    column->addWidget(new TavikLabel(
        u"내용"_s, Theme::font(Theme::TextStyle::caption, Theme::Design::standard, QFont::DemiBold), Theme::textMuted));
    column->addWidget(m_body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    column->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tavikWallpaper(content, TavikWallpaper::Density::quiet));

    connect(m_title, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state->title = text;
        refresh();
    });
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        m_state->content = m_body->toPlainText();
        refresh();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::close);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { BoardComposerState::submit(m_state); });
    connect(m_state.get(), &BoardComposerState::changed, this, &BoardComposerView::refresh);
    connect(m_state.get(), &BoardComposerState::dismissRequested, this, &QDialog::close);
    refresh();
}

void BoardComposerView::refresh()
{
    m_submit->setText(m_state->submitting() ? u"등록 중…"_s : u"등록"_s);
    m_submit->setEnabled(m_state->canSubmit());
}
