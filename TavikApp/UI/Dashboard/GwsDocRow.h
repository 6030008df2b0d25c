#pragma once

#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

class GoogleDocActivityModel;
class TavikIconButton;
class TavikLabel;
class TavikSymbolView;
class AdaptiveColor;

// One document used today: kind icon tinted by its time, title, kind, time,
// edited or viewed, and a button that opens it when it has an address that
// is safe to hand to the desktop's opener. Reads the record only; takes a
// new record or time in place.
class GwsDocRow : public QWidget
{
    Q_OBJECT

public:
    GwsDocRow(std::shared_ptr<GoogleDocActivityModel> doc, double activeSeconds, QWidget* parent = nullptr);

    void setDoc(std::shared_ptr<GoogleDocActivityModel> doc, double activeSeconds);

    static QString icon(const QString& kind);
    static QString kindLabel(const QString& kind);
    static AdaptiveColor intensityColor(double activeSeconds);
    // A stored http(s) address with a host, or a stored path of an existing,
    // non-executable regular file with an Office suffix; else the document
    // link rebuilt on the web host ("office:" documents: none).
    static std::optional<QUrl> resolvedUrl(const GoogleDocActivityModel& doc);

    TavikLabel* titleLabel() const { return m_title; }
    TavikLabel* kindText() const { return m_kind; }
    TavikLabel* timeText() const { return m_time; }
    TavikLabel* editText() const { return m_edit; }
    TavikSymbolView* iconView() const { return m_icon; }
    TavikIconButton* openButton() const { return m_open; }

private:
    void fill();

    std::shared_ptr<GoogleDocActivityModel> m_doc;
    double m_seconds = 0;
    TavikSymbolView* m_icon;
    TavikLabel* m_title;
    TavikLabel* m_kind;
    TavikLabel* m_time;
    TavikLabel* m_edit;
    TavikIconButton* m_open;
};
