#include "ChromeExtensionInstallPromptView.h"

#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

TavikLabel* wrapping(TavikLabel* label)
{
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// The header and the footer: a band of cream at 0.86.
class Band : public QWidget
{
public:
    Band()
    {
        const int h = int(Theme::Space::screen);
        const int v = int(Theme::Space::xl);
        setContentsMargins(h, v, h, v);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::cream.opacity(0.86).current());
    }
};

// A rounded shape filled with `accent` at one opacity and stroked at another.
class Outlined : public QWidget
{
public:
    Outlined(qreal radius, AdaptiveColor accent, qreal fillOpacity, qreal strokeOpacity)
        : m_radius(radius), m_accent(accent), m_fill(fillOpacity), m_stroke(strokeOpacity)
    {
    }
    void setAccent(const AdaptiveColor& accent)
    {
        m_accent = accent;
        update();
    }
    AdaptiveColor accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = std::min(m_radius, r.height() / 2);
        p.setPen(QPen(m_accent.opacity(m_stroke).current(), 1));
        p.setBrush(m_accent.opacity(m_fill).current());
        p.drawRoundedRect(r, radius, radius);
    }

private:
    qreal m_radius;
    AdaptiveColor m_accent;
    qreal m_fill;
    qreal m_stroke;
};

// A step's number on a circle of the step's colour.
class StepBadge : public QWidget
{
public:
    StepBadge(int number, AdaptiveColor fill, AdaptiveColor ink) : m_number(number), m_fill(fill), m_ink(ink)
    {
        setFixedSize(30, 30);
        setAccessibleName(QString::number(number));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill.current());
        p.drawEllipse(QRectF(rect()));
        p.setPen(m_ink.current());
        p.setFont(weighted(Theme::caption(), QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    AdaptiveColor m_fill;
    AdaptiveColor m_ink;
};

// A step row: the surface with a hairline at the control radius.
class StepRow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Theme::border.current(), 1));
        p.setBrush(Theme::surface.current());
        p.drawRoundedRect(r, Theme::Radius::control, Theme::Radius::control);
    }
};

} // namespace

SelectableText::SelectableText(const QFont& font, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_maxLines(maxLines)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(font);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto colour = [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Text, Theme::text.current());
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
    };
    colour();
    connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this, colour);
    fitHeight();
}

void SelectableText::setText(const QString& text)
{
    if (text == toPlainText())
        return;
    setPlainText(text);
    fitHeight();
}

int SelectableText::shownLines() const
{
    const qreal width = std::max(1, viewport()->width());
    int lines = 0;
    for (const QString& paragraph : toPlainText().split(u'\n')) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        lines += std::max(1, layout.lineCount());
        if (lines >= m_maxLines)
            return m_maxLines;
    }
    return std::max(1, lines);
}

void SelectableText::fitHeight()
{
    const int height = int(std::ceil(fontMetrics().lineSpacing() * shownLines())) + 2;
    if (height != this->height())
        setFixedHeight(height);
}

void SelectableText::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

const QList<ChromeExtensionInstallPromptView::Step>& ChromeExtensionInstallPromptView::installSteps()
{
    static const QList<Step> steps = {
        {u"설치 도우미 시작"_s, u"Chrome 확장 관리 화면과 설치 폴더가 함께 열립니다."_s, Theme::leafDeep,
         Theme::onAccent},
        {u"Chrome 개발자 모드 켜기"_s, u"개발자 모드를 켠 뒤 압축해제된 확장 프로그램 로드를 누릅니다."_s,
         Theme::lagoon, Theme::onBrightAccent},
        {u"열린 설치 폴더 선택"_s, u"Chrome의 폴더 선택 창에서 열린 chrome_extension 폴더를 선택합니다."_s,
         Theme::honey, Theme::onBrightAccent},
        {u"설치 확인 · 확장 새로고침"_s,
         u"설치 확인하기를 누른 뒤, 연결이 안 되면 Chrome 확장 화면에서 새로고침(↻)을 누릅니다."_s, Theme::leafDeep,
         Theme::onAccent},
    };
    return steps;
}

ChromeExtensionInstallPromptView::Look ChromeExtensionInstallPromptView::look(const ChromeExtensionSetupState& setup)
{
    if (setup.isFullyConnected)
        return {u"연결 완료"_s, Theme::leafDeep, Theme::leafDeep, u"닫기"_s, Theme::leafDeep.opacity(0.13)};
    const QString text = setup.isExtensionInstalled     ? u"연결 대기"_s
                         : setup.hasExtensionDirectory ? u"설치 대기"_s
                                                       : u"폴더 없음"_s;
    return {text, Theme::text, Theme::honey, u"설치 확인하기"_s, Theme::lagoon.opacity(0.13)};
}

ChromeExtensionInstallPromptView::ChromeExtensionInstallPromptView(
    ChromeExtensionInstallState state, std::function<void()> onOpenInstall, std::function<void()> onCheckInstall,
    std::function<void()> onLater, std::function<ChromeExtensionSetupState()> readSetup, QWidget* parent)
    : TavikWallpaper(Density::quiet, parent)
    , m_state(std::move(state))
    , m_readSetup(std::move(readSetup))
{
    setObjectName(u"ChromeExtensionInstallPromptView"_s);
    setFixedSize(fixedSize);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());

    auto* body = new QHBoxLayout;
    const int screen = int(Theme::Space::screen);
    // Vertical room is short at these fonts' line heights: the body keeps
    // its side margins, with tighter ones above and below.
    body->setContentsMargins(screen, int(Theme::Space::md), screen, int(Theme::Space::md));
    body->setSpacing(screen);
    body->addWidget(buildStatusCard(), 0, Qt::AlignTop);
    body->addWidget(buildInstructions(), 1, Qt::AlignTop);
    root->addLayout(body, 1);
    root->addWidget(buildFooter());

    connect(m_laterButton, &QPushButton::clicked, this, [f = std::move(onLater)] { f(); });
    connect(m_checkButton, &QPushButton::clicked, this, [f = std::move(onCheckInstall)] { f(); });
    connect(m_openButton, &QPushButton::clicked, this, [f = std::move(onOpenInstall)] { f(); });
    connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this,
            [this] { update(); });
    m_setup = m_readSetup();
    apply();
}

QWidget* ChromeExtensionInstallPromptView::buildHeader()
{
    auto* band = new Band;
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    const QFont caption = Theme::caption();
    row->addWidget(new TavikSymbolView(u"puzzlepiece.extension.fill"_s, caption.pixelSize(), Theme::leafDeep));
    row->addWidget(new TavikLabel(u"모르반 앱 · Chrome 확장 프로그램 설치"_s, weighted(caption, QFont::Bold), Theme::text));
    row->addStretch(1);
    row->addWidget(new TavikLabel(u"자동 연결 도우미"_s, weighted(caption, QFont::DemiBold), Theme::textMuted));
    return band;
}

QWidget* ChromeExtensionInstallPromptView::buildStatusCard()
{
    auto* card = new Outlined(Theme::Radius::emphasis, Theme::honey, 0.13, 0.42);
    const int screen = int(Theme::Space::screen);
    card->setContentsMargins(screen, screen, screen, screen);
    card->setFixedWidth(280 + 2 * screen);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::section));

    auto* pill = new Outlined(Theme::Radius::pill, Theme::honey, 0.16, 0.38);
    pill->setContentsMargins(int(Theme::Space::xl), int(Theme::Space::md), int(Theme::Space::xl),
                             int(Theme::Space::md));
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(0, 0, 0, 0);
    m_pillLabel = new TavikLabel(QString(), weighted(Theme::caption(), QFont::Bold), Theme::text);
    pillRow->addWidget(m_pillLabel);
    m_pill = pill;
    column->addWidget(pill, 0, Qt::AlignLeft);

    auto* title = new QVBoxLayout;
    title->setSpacing(int(Theme::Space::sm));
    title->addWidget(wrapping(new TavikLabel(u"브라우저 활동 연결"_s, Theme::hero(), Theme::text)));
    title->addWidget(wrapping(
        new TavikLabel(u"Chrome에서 한 번만 폴더를 선택하면 나머지 연결 설정은 모르반 앱이 처리합니다."_s,
                       Theme::body(), Theme::text)));
    column->addLayout(title);
    column->addSpacing(int(Theme::Space::md));
    column->addStretch(1);
    m_mascot = new SleepingTavikView(190);
    column->addWidget(m_mascot, 0, Qt::AlignHCenter);
    // In the mascot's place, the one room the fixed size leaves for it.
    m_openingHelp = wrapping(new TavikLabel(QString(), Theme::caption(), Theme::warning));
    m_openingHelp->setTextInteractionFlags(Qt::TextSelectableByMouse); // the folder's path, to copy
    m_openingHelp->hide();
    column->addWidget(m_openingHelp);

    auto* idBox = new QWidget;
    auto* idColumn = new QVBoxLayout(idBox);
    idColumn->setContentsMargins(0, 0, 0, 0);
    idColumn->setSpacing(int(Theme::Space::sm));
    idColumn->addWidget(new TavikLabel(u"Extension ID"_s, weighted(Theme::caption(), QFont::DemiBold), Theme::textMuted));
    m_idText = new SelectableText(Theme::monoSmall(), 2);
    idColumn->addWidget(m_idText);
    column->addWidget(tavikInsetSurface(idBox, TavikInsetSurface::defaultPadding, Theme::surface));
    return card;
}

QWidget* ChromeExtensionInstallPromptView::buildInstructions()
{
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::md));

    auto* heading = new QVBoxLayout;
    heading->setSpacing(int(Theme::Space::sm));
    heading->addWidget(wrapping(new TavikLabel(u"확장 프로그램 설치를 마무리해 주세요"_s, Theme::hero(), Theme::text)));
    heading->addWidget(wrapping(new TavikLabel(
        u"Chrome 보안 정책상 마지막 폴더 선택은 직접 해야 합니다. 이후 Native Messaging 연결은 앱이 자동으로 설정합니다."_s,
        Theme::body(), Theme::text)));
    column->addLayout(heading);

    auto* folderBox = new QWidget;
    auto* folderColumn = new QVBoxLayout(folderBox);
    folderColumn->setContentsMargins(0, 0, 0, 0);
    folderColumn->setSpacing(int(Theme::Space::sm));
    folderColumn->addWidget(new TavikLabel(u"설치 폴더"_s, weighted(Theme::caption(), QFont::DemiBold), Theme::text));
    m_folderText = new SelectableText(Theme::monoSmall(), 2);
    folderColumn->addWidget(m_folderText);
    column->addWidget(tavikInsetSurface(folderBox, TavikInsetSurface::defaultPadding, Theme::lagoon.opacity(0.13)));

    auto* steps = new QVBoxLayout;
    steps->setSpacing(int(Theme::Space::xxs));
    int number = 0;
    for (const Step& step : installSteps()) {
        auto* row = new StepRow;
        const int xl = int(Theme::Space::xl);
        const int md = int(Theme::Space::md);
        row->setContentsMargins(xl, md, xl, md);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(xl);
        auto* badge = new StepBadge(++number, step.color, step.numberColor);
        m_badges.append(badge);
        line->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(int(Theme::Space::xs));
        texts->addWidget(wrapping(new TavikLabel(step.title, Theme::heading(), Theme::text)));
        texts->addWidget(wrapping(new TavikLabel(step.body, Theme::body(), Theme::text)));
        line->addLayout(texts, 1);
        steps->addWidget(row);
    }
    column->addLayout(steps);

    m_nextStepLabel = wrapping(new TavikLabel(QString(), Theme::body(), Theme::text));
    m_nextStepBox = tavikInsetSurface(m_nextStepLabel, TavikInsetSurface::defaultPadding, Theme::lagoon.opacity(0.13));
    column->addWidget(m_nextStepBox);
    column->addStretch(1);
    return host;
}

QWidget* ChromeExtensionInstallPromptView::buildFooter()
{
    auto* band = new Band;
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    m_laterButton = new TavikPillButton(u"나중에"_s, Theme::Tone::secondary);
    m_checkButton = new TavikPillButton(u"설치 확인하기"_s, Theme::Tone::secondary);
    m_openButton = new TavikPillButton(u"설치 도우미 시작하기"_s, Theme::Tone::primary);
    for (TavikPillButton* button : {m_laterButton, m_checkButton, m_openButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        row->addWidget(button);
    }
    return band;
}

void ChromeExtensionInstallPromptView::setState(const ChromeExtensionInstallState& state)
{
    m_state = state;
    refreshSetup();
}

void ChromeExtensionInstallPromptView::setOpeningHelp(const QString& text)
{
    m_openingHelpText = text;
    apply();
}

void ChromeExtensionInstallPromptView::refreshSetup()
{
    m_setup = m_readSetup();
    apply();
}

void ChromeExtensionInstallPromptView::apply()
{
    const Look l = look(m_setup);
    m_pillLabel->setText(l.pillText);
    m_pillLabel->setColor(l.pillTextColor);
    m_pillAccent = l.pillAccent;
    static_cast<Outlined*>(m_pill)->setAccent(l.pillAccent);
    m_checkButton->setText(l.middleLabel);
    m_nextStepBox->setFill(l.nextStepFill);
    m_nextStepLabel->setText(m_setup.nextStepMessage);
    // Once the browser has the extension, what did not open no longer matters.
    const bool helping = !m_openingHelpText.isEmpty() && !m_setup.isExtensionInstalled;
    if (helping)
        m_openingHelp->setText(m_openingHelpText);
    if (m_openingHelp->isHidden() == helping) {
        m_openingHelp->setVisible(helping);
        m_mascot->setVisible(!helping);
    }
    m_idText->setText(m_state.extensionId.isEmpty() ? u"설치 후 자동 감지됩니다."_s : m_state.extensionId);
    m_folderText->setText(m_state.extensionDirectory.isEmpty() ? u"설치 폴더를 찾지 못했습니다."_s
                                                               : m_state.extensionDirectory);
}
