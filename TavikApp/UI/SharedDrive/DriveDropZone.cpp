#include "DriveDropZone.h"

#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DriveDropZone::DriveDropZone(QWidget* parent)
    : QWidget(parent)
    , m_pick(new TavikPillButton(u"파일 선택"_s, Theme::Tone::primary))
{
    setAcceptDrops(true);
    m_pick->setSystemImage(u"doc.badge.plus"_s);
    connect(m_pick, &QAbstractButton::clicked, this, &DriveDropZone::pickRequested);

    auto* layout = new QVBoxLayout(this);
    const int inset = int(Theme::Layout::roomyScreenPadding + Theme::Space::xs);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(int(Theme::Space::xl));
    auto* symbol = new TavikSymbolView(u"arrow.down.doc.fill"_s, 36, Theme::leafDeep);
    auto* title = new TavikLabel(u"파일을 드래그하거나 클릭하여 업로드"_s, Theme::heading(), Theme::text);
    auto* hint = new TavikLabel(u"파일을 이 영역에 놓거나 아래 버튼을 눌러 현재 폴더에 업로드합니다."_s,
                                Theme::caption(), Theme::textMuted);
    for (TavikLabel* label : {title, hint}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
    }
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addWidget(m_pick, 0, Qt::AlignHCenter);
}

bool DriveDropZone::acceptsUrls(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    return std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

void DriveDropZone::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    update();
}

void DriveDropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AdaptiveColor zone = m_targeted ? Theme::leafDeep : Theme::link;
    const QRectF outer = QRectF(rect());
    QPainterPath fill;
    fill.addRoundedRect(outer, Theme::Radius::emphasis, Theme::Radius::emphasis);
    painter.fillPath(fill, zone.opacity(0.1).current());
    // Stroked inside the edge: 2 wide, 8 drawn and 4 open.
    QPen pen(zone.opacity(0.5).current(), 2);
    pen.setDashPattern({4, 2});
    painter.setPen(pen);
    const QRectF inner = outer.adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(inner, Theme::Radius::emphasis - 1, Theme::Radius::emphasis - 1);
}

void DriveDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls() || !acceptsUrls(event->mimeData()->urls())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void DriveDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_targeted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DriveDropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    setTargeted(false);
}

void DriveDropZone::dropEvent(QDropEvent* event)
{
    setTargeted(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!acceptsUrls(urls)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT dropped(urls);
}
