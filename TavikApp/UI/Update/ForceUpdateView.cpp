#include "TavikApp/UI/Update/ForceUpdateView.h"

#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/UI/Components/AppQuitWatch.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/Utils/Scheduler.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

int px(qreal points)
{
    return qRound(points);
}

// A label and a value on a rounded, outlined fill.
class VersionPill : public QWidget
{
public:
    VersionPill(const QString& label, const QString& value, bool emphasized, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_emphasized(emphasized)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(px(Theme::Space::md), px(Theme::Space::xs), px(Theme::Space::md), px(Theme::Space::xs));
        row->setSpacing(px(Theme::Space::xs));
        row->addWidget(new TavikLabel(label, Theme::font(11, Theme::Design::standard, QFont::DemiBold),
                                      emphasized ? Theme::leafDeep : Theme::textMuted, this));
        row->addWidget(new TavikLabel(value, Theme::font(13, Theme::Design::standard, QFont::Black),
                                      emphasized ? Theme::leafDeep : Theme::text, this));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = m_emphasized ? Theme::leafDeep.current() : Theme::surfaceSoft.current();
        if (m_emphasized)
            fill.setAlphaF(fill.alphaF() * 0.13);
        p.setPen(QPen(m_emphasized ? Theme::leafDeep.current() : Theme::border.current(), 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 8, 8);
    }

private:
    bool m_emphasized;
};

// The notes' box: a rounded card fill with a thin outline.
class NotesBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::border.current(), 1));
        p.setBrush(Theme::surfaceSoft.current());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::card, Theme::Radius::card);
    }
};

// Runs apart from the screen: it goes on if the screen goes.
QCoro::Task<void> runUpdate(QPointer<UpdateService> service, UpdateInfo info, std::function<void(int)> progress,
                            std::function<void(bool)> outcome)
{
    bool installed = false;
    try {
        if (service)
            installed = co_await service->downloadAndInstall(info, progress);
    } catch (...) {
        installed = false;
    }
    outcome(installed);
}

} // namespace

ForceUpdateView::ForceUpdateView(UpdateInfo info, UpdateService* service, QWidget* parent)
    : QDialog(parent)
    , m_info(std::move(info))
    , m_service(service)
    , m_quit([] { QCoreApplication::exit(0); })
{
    AppQuitWatch::install();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(u"업데이트"_s);
    setMinimumSize(500, 360);
    resize(520, 400);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(px(Theme::Space::roomyScreen), px(Theme::Space::roomyScreen),
                              px(Theme::Space::roomyScreen), px(Theme::Space::roomyScreen));
    stack->setSpacing(px(Theme::Space::section));

    auto* heading = new QVBoxLayout;
    heading->setSpacing(px(Theme::Space::md));
    auto* title = new TavikLabel(u"새 버전을 설치해야 계속 사용할 수 있어요"_s, Theme::title(), Theme::text, this);
    title->setWordWrap(true);
    heading->addWidget(title);
    auto* versions = new QHBoxLayout;
    versions->setSpacing(px(Theme::Space::md));
    versions->addWidget(new VersionPill(u"현재"_s, u"v"_s + UpdateService::currentVersion(), false, this));
    QFont arrowFont = Theme::font(16, Theme::Design::standard, QFont::Bold);
    versions->addWidget(new TavikLabel(u"→"_s, arrowFont, Theme::textMuted, this));
    versions->addWidget(new VersionPill(u"새 버전"_s, u"v"_s + m_info.version, true, this));
    versions->addStretch(1);
    heading->addLayout(versions);
    stack->addLayout(heading);

    auto* notesGroup = new QVBoxLayout;
    notesGroup->setSpacing(px(Theme::Space::xs));
    QFont captionBold = Theme::caption();
    captionBold.setBold(true);
    notesGroup->addWidget(new TavikLabel(u"변경 내용"_s, captionBold, Theme::textMuted, this));
    auto* box = new NotesBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* notes = new TavikLabel(m_info.releaseNotes.isEmpty() ? u"이번 업데이트의 변경 내용 정보가 없어요."_s
                                                               : m_info.releaseNotes,
                                 Theme::body(), Theme::text);
    notes->setObjectName(u"releaseNotes"_s);
    notes->setTextFormat(Qt::PlainText);
    notes->setWordWrap(true);
    notes->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    notes->setContentsMargins(px(Theme::Space::md), px(Theme::Space::md), px(Theme::Space::md), px(Theme::Space::md));
    notes->setAutoFillBackground(false);
    scroll->setWidget(notes);
    boxLayout->addWidget(scroll);
    box->setMaximumHeight(120);
    notesGroup->addWidget(box);
    stack->addLayout(notesGroup);

    m_statusLabel = new TavikLabel(QString(), Theme::caption(), Theme::leafDeep, this);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->hide();
    stack->addWidget(m_statusLabel);
    stack->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_quitButton = new TavikPillButton(u"앱 종료"_s, Theme::Tone::secondary, this);
    m_updateButton = new TavikPillButton(u"지금 업데이트"_s, Theme::Tone::primary, this);
    buttons->addWidget(m_quitButton);
    buttons->addWidget(m_updateButton);
    stack->addLayout(buttons);

    connect(m_quitButton, &QPushButton::clicked, this, [this] {
        if (m_quit)
            m_quit();
    });
    connect(m_updateButton, &QPushButton::clicked, this, &ForceUpdateView::startUpdate);
}

void ForceUpdateView::reject() {}

void ForceUpdateView::closeEvent(QCloseEvent* event)
{
    // Only the application's quit (its menu, a signal) may close it.
    if (AppQuitWatch::quitting())
        event->accept();
    else
        event->ignore();
}

void ForceUpdateView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ForceUpdateView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::appBackground().current());
    p.fillRect(rect(), Theme::surface.current());
}

void ForceUpdateView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Not one to start unasked: the user decides.
    if (!UpdateService::installsByItself(m_info)) {
        if (!m_working && !m_status)
            setStatus(startFailedText, true);
        return;
    }
    Scheduler::instance().singleShot(u"ForceUpdateView.start"_s, std::chrono::milliseconds(0), this,
                                     [this] { startUpdate(); });
}

void ForceUpdateView::setStatus(std::optional<QString> text, bool error)
{
    m_status = std::move(text);
    m_statusIsError = error;
    m_statusLabel->setText(m_status.value_or(QString()));
    m_statusLabel->setColor(error ? Theme::danger : Theme::leafDeep);
    m_statusLabel->setVisible(m_status.has_value());
}

void ForceUpdateView::setWorking(bool working)
{
    m_working = working;
    m_quitButton->setEnabled(!working);
    m_updateButton->setEnabled(!working);
}

void ForceUpdateView::startUpdate()
{
    if (m_working)
        return;
    setWorking(true);
    setStatus(u"다운로드 중…"_s, false);
    QPointer<ForceUpdateView> self(this);
    // Reports and the outcome are applied in a later turn, in their order.
    auto progress = [self](int percent) {
        QMetaObject::invokeMethod(
            qApp,
            [self, percent] {
                if (self)
                    self->setStatus(u"다운로드 중 "_s + QString::number(percent) + u'%', self->m_statusIsError);
            },
            Qt::QueuedConnection);
    };
    auto outcome = [self, quit = m_quit](bool installed) {
        QMetaObject::invokeMethod(
            qApp,
            [self, quit, installed] {
                if (self)
                    self->finished(installed);
                if (installed)
                    Scheduler::instance().singleShot(u"ForceUpdateView.quit"_s, std::chrono::milliseconds(quitDelayMs),
                                                     qApp, [self, quit] {
                                                         const auto hook = self ? self->m_quit : quit;
                                                         if (hook)
                                                             hook();
                                                     });
            },
            Qt::QueuedConnection);
    };
    runUpdate(m_service, m_info, std::move(progress), std::move(outcome));
}

void ForceUpdateView::finished(bool installed)
{
    if (installed) {
        setStatus(u"업데이트 설치를 시작합니다. 권한이 필요한 위치에서는 열린 설치 파일의 안내를 따라 진행하세요."_s,
                  false);
        return;
    }
    setStatus(u"다운로드/검증에 실패했어요. 잠시 후 다시 시도해 주세요."_s, true);
    setWorking(false);
}
