#pragma once

#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"
#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <functional>

class TavikInsetSurface;
class TavikLabel;
class TavikPillButton;

// Disk text shown verbatim, selectable, wrapping anywhere, cut to at most
// `maxLines` lines (the rest stays selectable).
class SelectableText : public QPlainTextEdit
{
    Q_OBJECT

public:
    SelectableText(const QFont& font, int maxLines, QWidget* parent = nullptr);
    void setText(const QString& text);
    int maxLines() const { return m_maxLines; }
    // Lines the text takes at the current width, at most maxLines().
    int shownLines() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int m_maxLines;
};

// The sheet's content that walks the user through loading the extension
// into the browser and shows how far the setup has come. It only shows and
// forwards presses; the stage comes from `readSetup`, read again when the
// state changes or refreshSetup() is called, never while painting. Fixed
// at 800 x 640; nothing scrolls.
class ChromeExtensionInstallPromptView : public TavikWallpaper
{
    Q_OBJECT

public:
    static constexpr QSize fixedSize{800, 640};

    struct Step
    {
        QString title;
        QString body;
        AdaptiveColor color;
        AdaptiveColor numberColor;
    };
    static const QList<Step>& installSteps();

    // What changes with the setup stage.
    struct Look
    {
        QString pillText;
        AdaptiveColor pillTextColor;
        AdaptiveColor pillAccent;
        QString middleLabel;
        AdaptiveColor nextStepFill;
        bool operator==(const Look&) const = default;
    };
    static Look look(const ChromeExtensionSetupState& setup);

    ChromeExtensionInstallPromptView(
        ChromeExtensionInstallState state, std::function<void()> onOpenInstall, std::function<void()> onCheckInstall,
        std::function<void()> onLater,
        std::function<ChromeExtensionSetupState()> readSetup = &ChromeExtensionInstallService::setupState,
        QWidget* parent = nullptr);

    ChromeExtensionInstallState state() const { return m_state; }
    void setState(const ChromeExtensionInstallState& state);
    void refreshSetup();
    ChromeExtensionSetupState setup() const { return m_setup; }
    // What to open by hand where the desktop did not: shown in the status
    // card, in the mascot's place, until the extension is installed; empty
    // hides it.
    void setOpeningHelp(const QString& text);

    TavikLabel* pillLabel() const { return m_pillLabel; }
    QWidget* pill() const { return m_pill; }
    AdaptiveColor pillAccent() const { return m_pillAccent; }
    SelectableText* extensionIdText() const { return m_idText; }
    SelectableText* folderText() const { return m_folderText; }
    TavikLabel* openingHelp() const { return m_openingHelp; }
    QWidget* mascot() const { return m_mascot; }
    TavikInsetSurface* nextStepBox() const { return m_nextStepBox; }
    TavikLabel* nextStepLabel() const { return m_nextStepLabel; }
    TavikPillButton* laterButton() const { return m_laterButton; }
    TavikPillButton* checkButton() const { return m_checkButton; }
    TavikPillButton* openButton() const { return m_openButton; }
    // The step badges, 1 to 4.
    QList<QWidget*> badges() const { return m_badges; }

private:
    QWidget* buildHeader();
    QWidget* buildStatusCard();
    QWidget* buildInstructions();
    QWidget* buildFooter();
    void apply();

    ChromeExtensionInstallState m_state;
    std::function<ChromeExtensionSetupState()> m_readSetup;
    ChromeExtensionSetupState m_setup;
    QString m_openingHelpText;

    QWidget* m_pill = nullptr;
    TavikLabel* m_pillLabel = nullptr;
    AdaptiveColor m_pillAccent = Theme::honey;
    SelectableText* m_idText = nullptr;
    SelectableText* m_folderText = nullptr;
    TavikLabel* m_openingHelp = nullptr;
    QWidget* m_mascot = nullptr;
    TavikInsetSurface* m_nextStepBox = nullptr;
    TavikLabel* m_nextStepLabel = nullptr;
    TavikPillButton* m_laterButton = nullptr;
    TavikPillButton* m_checkButton = nullptr;
    TavikPillButton* m_openButton = nullptr;
    QList<QWidget*> m_badges;
};
