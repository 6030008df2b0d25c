#pragma once

#include <QTextBrowser>

// The report as rendered Markdown (GitHub dialect, raw HTML kept as text),
// read-only and selectable. The AI's text carries mail and chat content, so
// nothing is fetched: images show their alt text instead, and a link opens
// only when clicked and only when it is http or https with a host.
class ReportTextView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit ReportTextView(QWidget* parent = nullptr);

    void setReport(const QString& markdown);
    QString report() const { return m_markdown; }

    // Nothing is ever loaded: no file, no network, no image.
    QVariant loadResource(int type, const QUrl& name) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // The appearance's text and link colours over no background of its own.
    void applyColors();
    // Tables: one thin line in the border colour, cells with room.
    void styleTables();
    void openLink(const QUrl& url);
    void replaceImagesByAltText();

    QString m_markdown;
};
