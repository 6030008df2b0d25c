#include "TranscriptionPreferences.h"

#include "TavikApp/Utils/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace {

struct LanguageRow
{
    TranscriptionLanguage language;
    QStringView raw;
    QStringView label;
};

constexpr LanguageRow kLanguages[] = {
    {TranscriptionLanguage::korean, u"ko-KR", u"한국어"},
    {TranscriptionLanguage::english, u"en-US", u"English"},
    {TranscriptionLanguage::japanese, u"ja-JP", u"日本語"},
    {TranscriptionLanguage::chineseSimplified, u"zh-CN", u"中文 (简体)"},
};

const LanguageRow& row(TranscriptionLanguage language)
{
    for (const LanguageRow& r : kLanguages) {
        if (r.language == language)
            return r;
    }
    return kLanguages[0];
}

const QString kLocaleKey = u"tavik-app.transcription.locale"_s;
const QString kOnDeviceOnlyKey = u"tavik-app.transcription.onDeviceOnly"_s;
const QString kUseWhisperKey = u"tavik-app.transcription.useWhisper"_s;
const QString kFallbackKey = u"tavik-app.transcription.fallbackToApple"_s;

} // namespace

QString toRaw(TranscriptionLanguage language)
{
    return row(language).raw.toString();
}

std::optional<TranscriptionLanguage> transcriptionLanguageFromRaw(QStringView raw)
{
    for (const LanguageRow& r : kLanguages) {
        if (r.raw == raw)
            return r.language;
    }
    return std::nullopt;
}

namespace TranscriptionLanguages {

QList<TranscriptionLanguage> allCases()
{
    QList<TranscriptionLanguage> out;
    for (const LanguageRow& r : kLanguages)
        out.append(r.language);
    return out;
}

QString label(TranscriptionLanguage language)
{
    return row(language).label.toString();
}

} // namespace TranscriptionLanguages

namespace TranscriptionPreferences {

TranscriptionLanguage language()
{
    const QString stored = UserDefaults::string(kLocaleKey).value_or(u"ko-KR"_s);
    return transcriptionLanguageFromRaw(stored).value_or(TranscriptionLanguage::korean);
}

void setLanguage(TranscriptionLanguage language)
{
    UserDefaults::setString(kLocaleKey, toRaw(language));
}

bool onDeviceOnly()
{
    return UserDefaults::boolean(kOnDeviceOnlyKey).value_or(true);
}

void setOnDeviceOnly(bool value)
{
    UserDefaults::setBoolean(kOnDeviceOnlyKey, value);
}

bool useWhisperIfAvailable()
{
    return UserDefaults::boolean(kUseWhisperKey).value_or(true);
}

void setUseWhisperIfAvailable(bool value)
{
    UserDefaults::setBoolean(kUseWhisperKey, value);
}

bool fallbackToAppleSpeech()
{
    return UserDefaults::boolean(kFallbackKey).value_or(false);
}

void setFallbackToAppleSpeech(bool value)
{
    UserDefaults::setBoolean(kFallbackKey, value);
}

} // namespace TranscriptionPreferences
