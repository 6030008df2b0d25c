#include "MemoListView.h"

#include "MemoEditorSheet.h"
#include "TavikApp/State/Memo/MemoEditState.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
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
#include "TavikAppCore/Support/Clock.h"
#include "TavikApp/Utils/LocaleFormat.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The berry date stamp on its faint rounded tile.
class DateStamp : public QWidget
{
public:
    explicit DateStamp(const QString& date)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(int(Theme::Space::sm), int(Theme::Space::xs), int(Theme::Space::sm),
                                   int(Theme::Space::xs));
        column->setSpacing(int(Theme::Space::xxs));
        const QFont font = Theme::font(Theme::TextStyle::caption2, Theme::Design::standard, QFont::DemiBold);
        column->addWidget(new TavikLabel(date, font, Theme::berry), 0, Qt::AlignHCenter);
        column->addWidget(new TavikSymbolView(u"calendar"_s, font.pixelSize(), Theme::berry), 0, Qt::AlignHCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::berry.opacity(0.12).current());
        painter.drawRoundedRect(rect(), Theme::Radius::control, Theme::Radius::control);
    }
};

} // namespace

MemoRow::MemoRow(const MemoModel& memo, std::function<void()> onOpen, std::function<void()> onDelete,
                 QWidget* parent)
    : QWidget(parent)
    , m_onOpen(std::move(onOpen))
    , m_title(new TavikLabel(titleText(memo.title()),
                             Theme::font(Theme::TextStyle::body, Theme::Design::rounded, QFont::DemiBold), Theme::text))
    , m_text(new QWidget)
    , m_edit(tavikIconButton(u"pencil"_s, Theme::textMuted))
    , m_delete(tavikIconButton(u"trash"_s, Theme::danger))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, int(Theme::Space::xs), 0, int(Theme::Space::xs));
    row->setSpacing(int(Theme::Space::lg));
    row->addWidget(new DateStamp(dateText(memo.memoDate())), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout(m_text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::xxs));
    m_title->setElideMode(Qt::ElideRight);
    column->addWidget(m_title);
    if (!memo.bodyText().isEmpty()) {
        m_body = new TavikLabel(memo.bodyText(), Theme::caption(), Theme::textMuted);
        m_body->setWordWrap(true);
        m_body->setMinimumWidth(1);
        m_body->setMaximumHeight(m_body->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(m_body);
    }
    if (const std::optional<QDateTime> target = memo.targetDate()) {
        const AdaptiveColor color = targetColor(*target, Clock::now());
        const QFont font = Theme::font(Theme::TextStyle::caption2, Theme::Design::standard, QFont::DemiBold);
        auto* line = new QHBoxLayout;
        line->setSpacing(int(Theme::Space::xs));
        line->addWidget(new TavikSymbolView(u"bell.fill"_s, font.pixelSize(), color));
        m_target = new TavikLabel(u"목표 "_s + dateText(*target), font, color);
        line->addWidget(m_target);
        line->addStretch(1);
        column->addLayout(line);
    }
    m_text->setCursor(Qt::PointingHandCursor);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    row->addWidget(m_text, 1);
    m_edit->setAccessibleName(u"수정"_s);
    m_edit->setToolTip(u"수정"_s);
    m_delete->setAccessibleName(u"삭제"_s);
    m_delete->setToolTip(u"삭제"_s);
    row->addWidget(m_edit, 0, Qt::AlignTop);
    row->addWidget(m_delete, 0, Qt::AlignTop);
    connect(m_edit, &QAbstractButton::clicked, this, [this] { m_onOpen(); });
    connect(m_delete, &QAbstractButton::clicked, this, [action = std::move(onDelete)] { action(); });
}

void MemoRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A click anywhere on the text column opens the memo.
    if (event->button() == Qt::LeftButton && m_text->geometry().contains(event->position().toPoint())) {
        m_onOpen();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QString MemoRow::titleText(const QString& title)
{
    return title.isEmpty() ? u"(제목 없음)"_s : title;
}

QString MemoRow::dateText(const QDateTime& date)
{
    return LocaleFormat::pattern(date, u"yyyy-MM-dd"_s);
}

AdaptiveColor MemoRow::targetColor(const QDateTime& target, const QDateTime& now)
{
    if (target < now)
        return Theme::danger;
    if (now.msecsTo(target) <= soonSeconds * 1000)
        return Theme::warning;
    return Theme::link;
}

MemoListView::MemoListView(RecordContext& context, ApiService& api, QWidget* parent)
    : TavikWallpaper(Density::playful, parent)
    , m_context(context)
    , m_api(api)
    , m_model(std::make_unique<TypedRecordListModel<MemoModel>>(
          context, FetchDescriptor{Where::all(), {{u"memoDate"_s, false}}}))
    , m_newMemo(BoardWidgets::pill(u"새 메모"_s, Theme::Tone::primary, u"plus"_s))
    , m_count(new TavikBadge(u"0건"_s, Theme::lagoon))
    , m_list(new QVBoxLayout)
{
    setWindowTitle(u"메모장"_s);
    auto* banner = new TavikHeroBanner(u"느긋한 메모장"_s, u"날짜 도장 \u22C5 목표일 알림 \u22C5 모두 로컬 저장"_s,
                                       TavikHeroBanner::Mascot::hanging, TavikIllustration::storybook, m_newMemo);
    auto* listBox = new QWidget;
    listBox->setLayout(m_list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(int(Theme::Layout::rowCardSpacing));
    auto* panel = new TavikPanel(u"메모"_s, u"doc.plaintext"_s, m_count, listBox);
    auto* page = new QVBoxLayout;
    page->setSpacing(int(Theme::Layout::sectionSpacing));
    page->addWidget(banner);
    page->addWidget(panel);
    page->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BoardWidgets::scrollPage(page));

    connect(m_newMemo, &QAbstractButton::clicked, this, [this] { openEditor(nullptr); });
    auto queue = [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    };
    onRowChanges(m_model.get(), this, queue);
    rebuild();
}

MemoListView::~MemoListView() = default;

MemoEditorSheet* MemoListView::editor() const
{
    return m_editor;
}

void MemoListView::openEditor(std::shared_ptr<MemoModel> memo)
{
    if (m_editor)
        return;
    m_editor = new MemoEditorSheet(m_context, std::move(memo), m_api, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    // Closed after a refused save, the memo waits in the context: listed all the same.
    connect(m_editor, &QDialog::finished, this, &MemoListView::showPending);
    m_editor->open();
}

void MemoListView::deleteMemo(const std::shared_ptr<MemoModel>& memo)
{
    MemoEditState::remove(m_context, m_api, memo);
    showPending();
}

void MemoListView::showPending()
{
    if (m_context.hasChanges(MemoModel::description()))
        m_model->reread();
}

void MemoListView::rebuild()
{
    m_rebuildQueued = false;
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    const int count = m_model->rowCount();
    m_count->setText(QString::number(count) + u"건"_s);
    if (count == 0) {
        m_list->addWidget(new TavikEmptyState(u"메모가 없습니다. 위에서 새 메모를 만들어보세요."_s, {.sleeping = true}));
        return;
    }
    for (int row = 0; row < count; ++row) {
        const std::shared_ptr<MemoModel> memo = m_model->at(row);
        auto* widget = new MemoRow(
            *memo, [this, memo] { openEditor(memo); },
            [this, memo] {
                // Deleted after the click returns: the row goes with the rebuild.
                QTimer::singleShot(0, this, [this, memo] { deleteMemo(memo); });
            });
        m_list->addWidget(widget);
        m_rows.append(widget);
    }
}
