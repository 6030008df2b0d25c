#include "ReportTextView.h"

#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/OutsideText.h"
#include "TavikApp/Utils/UrlText.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>

ReportTextView::ReportTextView(QWidget* parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    viewport()->setAutoFillBackground(false);
    setFont(Theme::body());
    applyColors();
    // A widget with a palette of its own is not told of a new application palette.
    connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this, &ReportTextView::applyColors);
    connect(this, &QTextBrowser::anchorClicked, this, &ReportTextView::openLink);
    // The page scrolls, not the text: the height follows the content.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
}

void ReportTextView::setReport(const QString& markdown)
{
    m_markdown = markdown;
    document()->setMarkdown(
        OutsideText::shown(markdown),
        QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    replaceImagesByAltText();
    styleTables();
    updateGeometry();
}

void ReportTextView::applyColors()
{
    QPalette colors = QApplication::palette(this);
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, Theme::text.current());
    colors.setColor(QPalette::Link, Theme::link.current());
    setPalette(colors);
    styleTables();
}

void ReportTextView::styleTables()
{
    const QList<QTextFrame*> frames = document()->rootFrame()->childFrames();
    for (QTextFrame* frame : frames) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setBorderCollapse(true);
        format.setBorder(1);
        format.setBorderBrush(Theme::border.current());
        format.setCellPadding(Theme::Space::xs);
        table->setFormat(format);
    }
}

QVariant ReportTextView::loadResource(int, const QUrl&)
{
    return {};
}

void ReportTextView::openLink(const QUrl& url)
{
    if (const std::optional<QUrl> web = webUrlFromText(url.toString(QUrl::FullyEncoded)))
        DesktopOpener::open(*web);
}

void ReportTextView::replaceImagesByAltText()
{
    QTextDocument* doc = document();
    QList<std::pair<int, QString>> images; // position, alt text
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            const QString alt = format.property(QTextFormat::ImageAltText).toString();
            for (int i = 0; i < fragment.length(); ++i)
                images.append({fragment.position() + i, alt});
        }
    }
    // From the end, so earlier positions stay put.
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        QTextCursor cursor(doc);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + 1, QTextCursor::KeepAnchor);
        cursor.insertText(it->second, QTextCharFormat());
    }
}

QSize ReportTextView::sizeHint() const
{
    return {QTextBrowser::sizeHint().width(), int(document()->size().height()) + 2 * frameWidth() + 4};
}

QSize ReportTextView::minimumSizeHint() const
{
    return {80, sizeHint().height()};
}
