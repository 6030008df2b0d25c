#include "support/TempHome.h"

#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;
namespace P = TranscriptionPreferences;

class TestTranscriptionPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }
    void languages();
    void defaults();
    void storedValuesWin();
    void storedLocale_data();
    void storedLocale();
    void handEditedBoolean_data();
    void handEditedBoolean();
    void aliases();

private:
    // What the INI file holds under a key, read apart from the program.
    static QVariant stored(const QString& key) { return QSettings(UserDefaults::filePath(), QSettings::IniFormat).value(key); }

    std::unique_ptr<TempHome> m_home;
};

void TestTranscriptionPreferences::languages()
{
    QStringList rows;
    for (TranscriptionLanguage language : TranscriptionLanguages::allCases())
        rows.append(toRaw(language) + u' ' + TranscriptionLanguages::label(language));
    QCOMPARE(rows, (QStringList{u"ko-KR 한국어"_s, u"en-US English"_s, u"ja-JP 日本語"_s, u"zh-CN 中文 (简体)"_s}));
    QCOMPARE(transcriptionLanguageFromRaw(u"ja-JP"), TranscriptionLanguage::japanese);
    QCOMPARE(transcriptionLanguageFromRaw(u"ko-kr"), std::nullopt);
    QCOMPARE(transcriptionLanguageFromRaw(u"fr-FR"), std::nullopt);
}

void TestTranscriptionPreferences::defaults()
{
    QCOMPARE(P::language(), TranscriptionLanguage::korean);
    QVERIFY(P::onDeviceOnly());
    QVERIFY(P::useWhisperIfAvailable());
    QVERIFY(!P::fallbackToAppleSpeech());
    QVERIFY(!QFile::exists(UserDefaults::filePath())); // reading stores nothing
}

void TestTranscriptionPreferences::storedValuesWin()
{
    P::setLanguage(TranscriptionLanguage::japanese);
    P::setOnDeviceOnly(false);
    P::setUseWhisperIfAvailable(false);
    P::setFallbackToAppleSpeech(true);
    QCOMPARE(stored(u"tavik-app.transcription.locale"_s).toString(), u"ja-JP"_s);
    QCOMPARE(stored(u"tavik-app.transcription.onDeviceOnly"_s).toString(), u"false"_s);
    QCOMPARE(P::language(), TranscriptionLanguage::japanese);
    QVERIFY(!P::onDeviceOnly());
    QVERIFY(!P::useWhisperIfAvailable());
    QVERIFY(P::fallbackToAppleSpeech());
}

void TestTranscriptionPreferences::storedLocale_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TranscriptionLanguage>("language");
    QTest::newRow("French") << u"fr-FR"_s << TranscriptionLanguage::korean;
    QTest::newRow("empty") << QString() << TranscriptionLanguage::korean;
    QTest::newRow("Chinese") << u"zh-CN"_s << TranscriptionLanguage::chineseSimplified;
}

void TestTranscriptionPreferences::storedLocale()
{
    QFETCH(QString, text);
    QFETCH(TranscriptionLanguage, language);
    QSettings(UserDefaults::filePath(), QSettings::IniFormat).setValue(u"tavik-app.transcription.locale"_s, text);
    QCOMPARE(P::language(), language);
}

void TestTranscriptionPreferences::handEditedBoolean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");
    QTest::newRow("YES") << u"YES"_s << true;
    QTest::newRow("1") << u"1"_s << true;
    QTest::newRow("0") << u"0"_s << false;
    QTest::newRow("anything else is false, not the default") << u"maybe"_s << false;
}

void TestTranscriptionPreferences::handEditedBoolean()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    QFile file(UserDefaults::filePath());
    QDir().mkpath(QFileInfo(file).path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\ntavik-app.transcription.onDeviceOnly=" + text.toUtf8() + "\n");
    file.close();
    QCOMPARE(P::onDeviceOnly(), value);
}

void TestTranscriptionPreferences::aliases()
{
    P::setUsePreferredEngineIfAvailable(false);
    QVERIFY(!P::useWhisperIfAvailable());
    P::setUseWhisperIfAvailable(true);
    QVERIFY(P::usePreferredEngineIfAvailable());
    P::setFallbackToSystemSpeech(true);
    QVERIFY(P::fallbackToAppleSpeech());
    P::setFallbackToAppleSpeech(false);
    QVERIFY(!P::fallbackToSystemSpeech());
}

QTEST_GUILESS_MAIN(TestTranscriptionPreferences)
#include "test_transcription_preferences.moc"
