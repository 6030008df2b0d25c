#pragma once

#include "TavikApp/Services/Update/UpdateInfo.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class TavikLabel;
class TavikPillButton;
class UpdateService;

// The blocking screen that installs an update before the program can be
// used again: a window-modal dialog that refuses Esc and closing. It starts
// the download each time it is shown (unless that version failed at its
// start before), shows the progress and the outcome,
// and quits 1.0 s after the installation has started. Before that, the way
// out is "앱 종료", enabled only before the first start and after a failure.
class ForceUpdateView : public QDialog
{
    Q_OBJECT

public:
    ForceUpdateView(UpdateInfo info, UpdateService* service, QWidget* parent = nullptr);

    // How the program ends; QCoreApplication::exit(0) by default (quit()
    // would ask this dialog to close, which it refuses).
    void setQuitHook(std::function<void()> hook) { m_quit = std::move(hook); }

    std::optional<QString> status() const { return m_status; }
    bool statusIsError() const { return m_statusIsError; }
    bool working() const { return m_working; }
    TavikLabel* statusLabel() const { return m_statusLabel; }
    TavikPillButton* updateButton() const { return m_updateButton; }
    TavikPillButton* quitButton() const { return m_quitButton; }

    static constexpr int quitDelayMs = 1000;
    // The status before the first start when this version failed at its
    // start before: the screen then waits for "지금 업데이트".
    static inline const QString startFailedText = QStringLiteral(
        "지난번 설치 때 이 버전이 시작되지 않아 이전 버전으로 되돌렸어요. 다시 설치하려면 지금 업데이트를 누르세요.");

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startUpdate();
    void setStatus(std::optional<QString> text, bool error);
    void setWorking(bool working);
    void finished(bool installed);

    UpdateInfo m_info;
    QPointer<UpdateService> m_service;
    std::function<void()> m_quit;
    std::optional<QString> m_status;
    bool m_statusIsError = false;
    bool m_working = false;

    TavikLabel* m_statusLabel = nullptr;
    TavikPillButton* m_quitButton = nullptr;
    TavikPillButton* m_updateButton = nullptr;
};
