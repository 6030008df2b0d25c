// The window's sheets and alerts, one at a time in a fixed order: the
// forced update, the minimum version, the failed start of a new version,
// the install prompt, the nickname.
#include "ChromeExtensionInstallPromptView.h"
#include "ContentView.h"
#include "WindowSheet.h"

#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/AppQuitWatch.h"
#include "TavikApp/UI/Update/ForceUpdateView.h"

#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

void ContentView::setShowChatNicknamePrompt(bool show)
{
    m_showChatNicknamePrompt = show;
    updatePresentations();
}

void ContentView::updatePresentations()
{
    const bool blocking = m_forceUpdate || m_showBackendMinVersionAlert;
    if (m_presented) {
        switch (m_presentedKind) {
        case Presentation::installPrompt:
            // A blocking sheet or alert first closes the prompt.
            if (blocking)
                m_showExtensionInstallPrompt = false;
            if (m_showExtensionInstallPrompt)
                return;
            break;
        case Presentation::nicknamePrompt:
            if (blocking)
                m_showChatNicknamePrompt = false;
            if (m_showChatNicknamePrompt)
                return;
            break;
        case Presentation::startFailure:
            // Read to the end: what blocks comes after it.
            if (m_startFailureVersion)
                return;
            break;
        default: return;
        }
        dismissPresented();
    }
    // The quit closes the sheet that was up; the next one waits for the next run.
    if (AppQuitWatch::quitting())
        return;
    if (m_forceUpdate)
        present(Presentation::forcedUpdate);
    else if (m_showBackendMinVersionAlert)
        present(Presentation::minimumVersion);
    else if (m_startFailureVersion)
        present(Presentation::startFailure);
    else if (m_showExtensionInstallPrompt)
        present(Presentation::installPrompt);
    else if (m_showChatNicknamePrompt)
        present(Presentation::nicknamePrompt);
}

void ContentView::present(Presentation kind)
{
    QDialog* dialog = nullptr;
    switch (kind) {
    case Presentation::forcedUpdate: {
        auto* sheet = new ForceUpdateView(*m_forceUpdate, &m_appState.updates(), this);
        sheet->setQuitHook(m_calls.quit);
        dialog = sheet;
        break;
    }
    case Presentation::minimumVersion: dialog = makeMinimumVersionAlert(); break;
    case Presentation::startFailure: dialog = makeStartFailureNotice(); break;
    case Presentation::installPrompt: dialog = makeInstallPrompt(); break;
    case Presentation::nicknamePrompt: dialog = makeNicknameAlert(); break;
    case Presentation::none: return;
    }
    m_presented = dialog;
    m_presentedKind = kind;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void ContentView::dismissPresented()
{
    if (!m_presented)
        return;
    QDialog* dialog = m_presented;
    m_presented = nullptr;
    m_presentedKind = Presentation::none;
    m_promptView = nullptr;
    disconnect(dialog, nullptr, this, nullptr);
    dialog->hide();
    // Later: this may run inside one of its own handlers.
    dialog->deleteLater();
}

QDialog* ContentView::makeNicknameAlert()
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, u"닉네임 설정 필요"_s, nicknameMessage(m_nicknamePromptFeature),
                                QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    QPushButton* settings = box->addButton(u"설정 열기"_s, QMessageBox::AcceptRole);
    box->addButton(u"닫기"_s, QMessageBox::RejectRole);
    box->setDefaultButton(settings);
    connect(box, &QDialog::finished, this, [this, box, settings] {
        const bool openSettings = box->clickedButton() == settings;
        setShowChatNicknamePrompt(false);
        if (openSettings)
            select(SidebarItem::settings, Writer::gate);
    });
    return box;
}

QDialog* ContentView::makeMinimumVersionAlert()
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, u"필수 업데이트"_s,
                                minimumVersionMessage(m_backendRequiredMinVersion), QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    QPushButton* quit = box->addButton(u"앱 종료"_s, QMessageBox::AcceptRole);
    box->setDefaultButton(quit);
    // Its one button, Esc and closing all end the program.
    box->setEscapeButton(quit);
    connect(box, &QDialog::finished, this, [this] { m_calls.quit(); });
    return box;
}

QDialog* ContentView::makeStartFailureNotice()
{
    auto* box = new QMessageBox(QMessageBox::Warning, u"업데이트 실패"_s, startFailureMessage(*m_startFailureVersion),
                                QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    QPushButton* ok = box->addButton(u"확인"_s, QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    connect(box, &QDialog::finished, this, [this] {
        m_startFailureVersion.reset();
        updatePresentations();
    });
    return box;
}

QDialog* ContentView::makeInstallPrompt()
{
    const QPointer<ContentView> self(this);
    auto* view = new ChromeExtensionInstallPromptView(
        m_extensionInstallState, [self] { if (self) self->openInstallGuide(); },
        [self] { if (self) self->checkInstall(); }, [self] { if (self) self->installLater(); }, m_calls.setupState);
    auto* sheet = new WindowSheet(view, this);
    sheet->setWindowTitle(u"브라우저 활동 연결"_s);
    sheet->setOnActivated([self] {
        if (self && self->m_promptView)
            self->m_promptView->refreshSetup();
    });
    m_promptView = view;
    return sheet;
}
