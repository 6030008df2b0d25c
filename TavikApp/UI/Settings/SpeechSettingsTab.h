#pragma once

#include "SettingsForm.h"

class QCheckBox;
class SettingsScreenState;
class TavikLabel;
class TavikSymbolView;

// "음성인식": whether an AI engine is installed and where (looked for each
// time the tab is shown), and the two speech preferences.
class SpeechSettingsTab : public SettingsTab
{
    Q_OBJECT

public:
    // Where the platform has no recogniser (this desktop): the introduction,
    // what the engine section says without an engine, and the fallback
    // section's note.
    static inline const QString noRecognizerIntroText =
        QStringLiteral("긴 회의는 AI 엔진으로 전사합니다. 이 시스템에는 기본 음성 인식기가 없어 폴백할 수 없습니다.");
    static inline const QString noEngineNoRecognizerText = QStringLiteral(
        "이 시스템에는 기본 음성 인식기가 없어 AI 엔진 없이는 전사할 수 없습니다. 설치할 프로그램은 도움말의 음성 "
        "인식 섹션을 확인하세요.");
    static inline const QString noRecognizerText = QStringLiteral(
        "이 시스템에는 기본 음성 인식기가 없습니다. 폴백을 켜도 AI 엔진이 실패하면 그 오류가 그대로 표시됩니다.");

    explicit SpeechSettingsTab(SettingsScreenState& state, QWidget* parent = nullptr);

    void refresh() override;
    // Looks for the engine again and shows what it found.
    void detectEngine();

    TavikLabel* introText() const { return m_introText; }
    TavikLabel* engineLabel() const { return m_engineLabel; }
    TavikLabel* enginePath() const { return m_enginePath; }
    TavikLabel* noEngineText() const { return m_noEngineText; }
    TavikLabel* noRecognizerNote() const { return m_noRecognizerText; }
    QCheckBox* preferredEngineSwitch() const { return m_preferred; }
    QCheckBox* fallbackSwitch() const { return m_fallback; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsScreenState& m_state;
    TavikLabel* m_introText;
    TavikSymbolView* m_engineSymbol;
    TavikLabel* m_engineLabel;
    TavikLabel* m_enginePath;
    TavikLabel* m_noEngineText;
    TavikLabel* m_noRecognizerText;
    QCheckBox* m_preferred;
    QCheckBox* m_fallback;
};
