#include "NaturalTaskAddSheet.h"

#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/State/AIAutomationController.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Components/TavikSpinner.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NaturalTaskAddSheet::NaturalTaskAddSheet(AppState& state, QWidget* parent, OnCreated onCreated)
    : QDialog(parent)
    , m_state(&state)
    , m_onCreated(std::move(onCreated))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(u"할 일 추가"_s);
    setMinimumSize(minWidth, minHeight);
    setMaximumWidth(maxWidth);
    resize(idealWidth, 420);

    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(int(Theme::Space::md));

    m_editor = new QPlainTextEdit;
    m_editor->setFont(Theme::body());
    m_editor->setMinimumHeight(220);
    m_editor->setPlaceholderText(u"새 작업 초안"_s);
    m_editor->setTabChangesFocus(true);
    content->addWidget(m_editor, 1);

    m_error = new TavikLabel(QString(), Theme::caption(), Theme::danger);
    m_error->setWordWrap(true);
    m_error->hide();
    content->addWidget(m_error);

    m_hint = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    m_hint->setWordWrap(true);
    content->addWidget(m_hint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new TavikPillButton(u"취소"_s, Theme::Tone::quiet);
    m_create = new TavikPillButton(u"추가"_s, Theme::Tone::primary);
    m_spinner = new TavikSpinner(14, m_create);
    m_spinner->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    content->addLayout(buttons);

    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    const int pad = int(Theme::Layout::screenPadding);
    stack->setContentsMargins(pad, pad, pad, pad);
    stack->setSpacing(int(Theme::Space::section));
    stack->addWidget(new TavikPanel(u"할 일 추가"_s, u"sparkles"_s, nullptr, body));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tavikWallpaper(inner, TavikWallpaper::Density::quiet));

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, [this] { createTask(); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, &NaturalTaskAddSheet::refresh);
    connect(&state.automation(), &AIAutomationController::isAIBusyChanged, this, &NaturalTaskAddSheet::refresh);
    connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this, &NaturalTaskAddSheet::styleEditor);
    styleEditor();
    refresh();
}

NaturalTaskAddSheet* NaturalTaskAddSheet::present(AppState& state, QWidget* window, OnCreated onCreated)
{
    auto* sheet = new NaturalTaskAddSheet(state, window, std::move(onCreated));
    sheet->open();
    return sheet;
}

QString NaturalTaskAddSheet::taskText() const
{
    return m_editor->toPlainText();
}

void NaturalTaskAddSheet::setTaskText(const QString& text)
{
    m_editor->setPlainText(text);
}

QString NaturalTaskAddSheet::trimmedText() const
{
    return taskText().trimmed();
}

void NaturalTaskAddSheet::showEvent(QShowEvent* event)
{
    refresh();
    QDialog::showEvent(event);
}

void NaturalTaskAddSheet::styleEditor()
{
    m_editor->setStyleSheet(
        u"QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: %3px; "
        "padding: %4px; color: %5; }"_s
            .arg(Theme::surfaceSoft.current().name(QColor::HexArgb), Theme::border.current().name(QColor::HexArgb))
            .arg(int(Theme::Radius::card))
            .arg(int(Theme::Space::xs))
            .arg(Theme::text.current().name(QColor::HexArgb)));
}

void NaturalTaskAddSheet::refresh()
{
    const bool available = AIService::isAvailable();
    // Busy while any AI job of the state runs, and while this sheet's own
    // call runs (without a key it waits on no AI job): one press, one task.
    const bool busy = m_creating || (m_state && m_state->automation().isAIBusy());
    if (busy) {
        // Only the spinner, on a button as wide as it was.
        m_create->setMinimumWidth(qMax(m_create->minimumWidth(), m_create->sizeHint().width()));
        m_create->setText(QString());
        m_create->setSystemImage(QString());
        m_create->setAccessibleName(u"생성 중"_s);
    } else {
        m_create->setMinimumWidth(0);
        m_create->setText(available ? u"AI로 추가"_s : u"추가"_s);
        m_create->setSystemImage(available ? u"sparkles"_s : u"plus"_s);
        m_create->setAccessibleName(m_create->text());
    }
    m_spinner->move((m_create->minimumWidth() - m_spinner->width()) / 2,
                    (m_create->sizeHint().height() - m_spinner->height()) / 2);
    m_spinner->setVisible(busy);
    m_create->setEnabled(!busy && !trimmedText().isEmpty() && m_state);
    m_hint->setText(available ? u"AI가 입력 내용을 할 일 형태로 정리합니다."_s
                              : u"AI 설정이 없어 입력한 내용으로 바로 추가합니다."_s);
}

void NaturalTaskAddSheet::setErrorText(std::optional<QString> text)
{
    m_errorText = std::move(text);
    m_error->setText(m_errorText.value_or(QString()));
    m_error->setVisible(m_errorText.has_value());
}

QCoro::Task<void> NaturalTaskAddSheet::createTask()
{
    if (m_creating || !m_state)
        co_return;
    // Everything the call needs, taken now: the sheet may be closed (and
    // deleted) while it waits, and then only the callback runs.
    const QPointer<NaturalTaskAddSheet> self(this);
    const QPointer<AppState> state = m_state;
    const OnCreated onCreated = m_onCreated;
    const QString text = trimmedText();
    setErrorText(std::nullopt);
    m_creating = true;
    refresh();

    std::optional<QUuid> id;
    try {
        id = co_await state->automation().createTaskFromNaturalLanguage(text);
    } catch (...) {
        id.reset();
    }
    if (self) {
        self->m_creating = false;
        self->refresh();
    }
    if (!id) {
        if (self)
            self->setErrorText(failureText);
        co_return;
    }
    if (onCreated)
        onCreated(*id);
    if (self)
        self->accept();
}
