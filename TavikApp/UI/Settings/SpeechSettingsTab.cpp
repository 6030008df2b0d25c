#include "SpeechSettingsTab.h"

#include "TavikApp/State/Settings/SettingsScreenState.h"
#include "TavikApp/Services/Recording/SpeechTranscriber.h"
#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/Services/Recording/WhisperService.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using namespace SettingsForm;

SpeechSettingsTab::SpeechSettingsTab(SettingsScreenState& state, QWidget* parent)
    : SettingsTab(parent)
    , m_state(state)
    , m_introText(caption({}))
    , m_engineSymbol(new TavikSymbolView(u"exclamationmark.circle"_s, Theme::body().pixelSize(), Theme::warning))
    , m_engineLabel(new TavikLabel({}, Theme::body(), Theme::warning))
    , m_enginePath(wrapping(new TavikLabel({}, QFontDatabase::systemFont(QFontDatabase::FixedFont), Theme::textMuted)))
    , m_noEngineText(caption({}))
    , m_noRecognizerText(caption(noRecognizerText))
    , m_preferred(new QCheckBox(u"AI 엔진 우선 사용"_s))
    , m_fallback(new QCheckBox(u"AI 엔진 실패 시 기본 음성 인식으로 폴백"_s))
{
    QFont pathFont = m_enginePath->font();
    pathFont.setPixelSize(Theme::caption().pixelSize());
    m_enginePath->setFont(pathFont);
    m_enginePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(m_preferred, &QCheckBox::clicked, this, [this](bool on) { m_state.setUsePreferredEngine(on); });
    connect(m_fallback, &QCheckBox::clicked, this, [this](bool on) { m_state.setFallbackToSystemSpeech(on); });

    auto* intro =
        row({new SleepingTavikView(56),
             column({new TavikLabel(u"회의 전사"_s, Theme::heading(), Theme::text),
                     m_introText},
                    Theme::Space::xs)},
            Theme::Layout::panelSpacing);
    setSections({
        section({}, {intro}),
        section(u"AI 엔진"_s,
                {row({m_engineSymbol, m_engineLabel, nullptr}, Theme::Space::xs), m_enginePath, m_noEngineText,
                 m_preferred}),
        section(u"기본 음성 인식"_s,
                {m_fallback,
                 caption(u"기본값은 OFF입니다. 켜면 AI 엔진이 실패했을 때 부분 결과라도 받을 수 있지만, "
                         u"긴 회의에서는 누락 구간을 확인해야 합니다."_s),
                 m_noRecognizerText}),
    });
    detectEngine();
    refresh();
}

void SpeechSettingsTab::showEvent(QShowEvent* event)
{
    SettingsTab::showEvent(event);
    detectEngine();
}

void SpeechSettingsTab::detectEngine()
{
    const std::optional<SpeechEngineInfo> engine = SpeechEngineDetector::preferredEngine();
    m_engineSymbol->setName(engine ? u"checkmark.seal.fill"_s : u"exclamationmark.circle"_s);
    m_engineSymbol->setColor(engine ? Theme::success : Theme::warning);
    m_engineLabel->setText(engine ? u"감지됨: "_s + engine->displayName : u"AI 엔진이 감지되지 않음"_s);
    m_engineLabel->setColor(engine ? Theme::success : Theme::warning);
    m_enginePath->setText(engine ? engine->binaryPath : QString());
    m_enginePath->setVisible(engine.has_value());
    m_noEngineText->setVisible(!engine);
    m_preferred->setVisible(engine.has_value());
    // This desktop has no recogniser of its own: without an engine nothing transcribes.
    const bool recognizer = SpeechTranscriber::hasPlatformRecognizer(TranscriptionPreferences::language());
    m_introText->setText(recognizer ? u"긴 회의는 AI 엔진을 우선 사용하고, 필요할 때 기본 음성 인식으로 폴백할 수 "
                                      u"있습니다."_s
                                    : noRecognizerIntroText);
    m_noEngineText->setText(recognizer ? u"기본 음성 인식만 사용합니다. 고정밀 전사가 필요하면 도움말의 음성 인식 "
                                         u"섹션을 확인하세요."_s
                                       : noEngineNoRecognizerText);
    m_noRecognizerText->setVisible(!recognizer);
}

void SpeechSettingsTab::refresh()
{
    const QSignalBlocker a(m_preferred);
    const QSignalBlocker b(m_fallback);
    m_preferred->setChecked(m_state.usePreferredEngine());
    m_fallback->setChecked(m_state.fallbackToSystemSpeech());
}
