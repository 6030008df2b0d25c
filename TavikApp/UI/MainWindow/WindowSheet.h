#pragma once

#include <QDialog>
#include <functional>

// A window-modal sheet that neither Esc nor the user's closing dismisses;
// its owner takes it down. `onActivated` runs each time its window
// becomes active.
class WindowSheet : public QDialog
{
    Q_OBJECT

public:
    WindowSheet(QWidget* content, QWidget* parent);
    void setOnActivated(std::function<void()> onActivated) { m_onActivated = std::move(onActivated); }
    QWidget* content() const { return m_content; }

public Q_SLOTS:
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_content;
    std::function<void()> m_onActivated;
};
