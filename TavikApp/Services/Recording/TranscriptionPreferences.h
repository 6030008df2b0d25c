#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The four languages a meeting can be transcribed in. The raw value is the
// locale identifier given to the recogniser and the value stored.
enum class TranscriptionLanguage { korean, english, japanese, chineseSimplified };

QString toRaw(TranscriptionLanguage language); // "ko-KR", "en-US", "ja-JP", "zh-CN"
std::optional<TranscriptionLanguage> transcriptionLanguageFromRaw(QStringView raw);

namespace TranscriptionLanguages {

// In the order the language pickers list them.
QList<TranscriptionLanguage> allCases();
// The name shown in pickers: "한국어", "English", "日本語", "中文 (简体)".
QString label(TranscriptionLanguage language);
// For lists: the raw value.
inline QString id(TranscriptionLanguage language) { return toRaw(language); }

} // namespace TranscriptionLanguages

// The speech settings, in the user defaults (UserDefaults), read afresh at
// every use and written at once; any thread.
namespace TranscriptionPreferences {

// "tavik-app.transcription.locale"; korean when absent or none of the four.
TranscriptionLanguage language();
void setLanguage(TranscriptionLanguage language);

// "tavik-app.transcription.onDeviceOnly"; true when absent.
bool onDeviceOnly();
void setOnDeviceOnly(bool value);

// "tavik-app.transcription.useWhisper"; true when absent.
bool useWhisperIfAvailable();
void setUseWhisperIfAvailable(bool value);

// "tavik-app.transcription.fallbackToApple"; false when absent.
bool fallbackToAppleSpeech();
void setFallbackToAppleSpeech(bool value);

// The settings screen's names for the two above.
inline bool usePreferredEngineIfAvailable() { return useWhisperIfAvailable(); }
inline void setUsePreferredEngineIfAvailable(bool value) { setUseWhisperIfAvailable(value); }
inline bool fallbackToSystemSpeech() { return fallbackToAppleSpeech(); }
inline void setFallbackToSystemSpeech(bool value) { setFallbackToAppleSpeech(value); }

} // namespace TranscriptionPreferences
