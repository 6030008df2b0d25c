// The settings screen's speech and report tabs on a real store file with a
// live central state and the test backend.
#include "SettingsScreenFixture.h"
#include "support/FakeSpeechRecognizer.h"

using namespace SettingsScreens;

class TestSettingsReportTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startSettingsSuite(); }
    void init() { startSettingsTest(); }

    void speechEngine();
    void reportDays_data();
    void reportDays();
    void templateKeepsWhatIsTyped();
};

void TestSettingsReportTabs::speechEngine()
{
    Fixture f;
    auto view = f.view();
    SpeechSettingsTab* tab = view->transcriptionTab();
    tab->detectEngine();
    QCOMPARE(tab->engineLabel()->text(), u"AI 엔진이 감지되지 않음"_s);
    QVERIFY(!tab->preferredEngineSwitch()->isVisibleTo(tab));
    QVERIFY(!tab->fallbackSwitch()->isChecked());
    // This desktop has no recogniser of its own, and the tab says so, from its introduction on.
    QCOMPARE(tab->introText()->text(),
             u"긴 회의는 AI 엔진으로 전사합니다. 이 시스템에는 기본 음성 인식기가 없어 폴백할 수 없습니다."_s);
    QCOMPARE(tab->noEngineText()->text(),
             u"이 시스템에는 기본 음성 인식기가 없어 AI 엔진 없이는 전사할 수 없습니다. "
             u"설치할 프로그램은 도움말의 음성 인식 섹션을 확인하세요."_s);
    QCOMPARE(tab->noRecognizerNote()->text(),
             u"이 시스템에는 기본 음성 인식기가 없습니다. 폴백을 켜도 AI 엔진이 "
             u"실패하면 그 오류가 그대로 표시됩니다."_s);
    QVERIFY(tab->noRecognizerNote()->isVisibleTo(tab));
    // Where the platform has one, the tab's own texts.
    FakeSpeechRecognizer::install();
    tab->detectEngine();
    FakeSpeechRecognizer::uninstall();
    QCOMPARE(tab->introText()->text(),
             u"긴 회의는 AI 엔진을 우선 사용하고, 필요할 때 기본 음성 인식으로 폴백할 수 있습니다."_s);
    QCOMPARE(tab->noEngineText()->text(),
             u"기본 음성 인식만 사용합니다. 고정밀 전사가 필요하면 도움말의 음성 인식 섹션을 확인하세요."_s);
    QVERIFY(!tab->noRecognizerNote()->isVisibleTo(tab));

    // The user's own bin folder, where a pip or a source install puts the tool.
    const QString installed = FakeWhisper::install(f.home.path() + u"/.local/bin"_s, u"whisper-cli"_s);
    tab->detectEngine();
    QCOMPARE(tab->engineLabel()->text(), u"감지됨: AI 엔진"_s);
    QCOMPARE(tab->enginePath()->text(), installed);
    QVERIFY(tab->preferredEngineSwitch()->isVisibleTo(tab));
    QVERIFY(tab->preferredEngineSwitch()->isChecked());
    tab->fallbackSwitch()->click();
    tab->fallbackSwitch()->click();
    QCOMPARE(UserDefaults::boolean(u"tavik-app.transcription.fallbackToApple"_s), false);
}

void TestSettingsReportTabs::reportDays_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("toggles");
    QTest::addColumn<QString>("after");
    const QStringList weekdays{u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s};
    QTest::newRow("defaults, then 일 and 토")
        << u"Mon,Tue,Wed,Thu,Fri"_s << weekdays << QStringList{u"Sun"_s, u"Sat"_s} << u"Mon,Tue,Wed,Thu,Fri,Sat,Sun"_s;
    QTest::newRow("blanks around, untick 화")
        << u" Mon , Tue "_s << QStringList{u"Mon"_s, u"Tue"_s} << QStringList{u"Tue"_s} << u"Mon"_s;
    QTest::newRow("lower case and a stray word, tick 수")
        << u"mon,Tue,weekend"_s << QStringList{u"Tue"_s} << QStringList{u"Wed"_s} << u"Tue,Wed"_s;
    QTest::newRow("untick all") << u"Mon,Tue,Wed,Thu,Fri"_s << weekdays << weekdays << u""_s;
}

void TestSettingsReportTabs::reportDays()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, toggles);
    QFETCH(QString, after);
    Fixture f;
    auto view = f.view();
    view->state().edit([&](SettingsModel& s) { s.setAutoReportDays(stored); });
    ReportSettingsTab* tab = view->reportTab();
    QStringList shown;
    for (const auto& option : ReportSettingsTab::reportDayOptions()) {
        QCOMPARE(tab->dayBox(option.code)->text(), option.label);
        if (tab->dayBox(option.code)->isChecked())
            shown.append(option.code);
    }
    QCOMPARE(shown, ticked);
    for (const QString& code : toggles)
        tab->dayBox(code)->click();
    QCOMPARE(f.stored()->autoReportDays(), after);
}

void TestSettingsReportTabs::templateKeepsWhatIsTyped()
{
    Fixture f;
    auto view = f.view();
    QPlainTextEdit* editor = view->reportTab()->templateEditor();
    QCOMPARE(editor->toPlainText(), ReportTemplateDefaults::daily());
    // A trailing blank survives the keystroke that typed it.
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    keyIn(editor, u" "_s);
    QVERIFY(editor->toPlainText().endsWith(u' '));
    QVERIFY(f.stored()->reportTemplate().endsWith(u' '));
    // Emptied while typing: kept as typed, not swapped for the default yet.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    keyIn(editor, u"요약: "_s);
    QCOMPARE(f.stored()->reportTemplate(), u"요약: "_s);
    QCOMPARE(editor->toPlainText(), u"요약: "_s);
    // Editing ends: now normalised.
    view->state().finishReportTemplateEditing();
    QCOMPARE(f.stored()->reportTemplate(), ReportTemplateDefaults::daily());
    QCOMPARE(editor->toPlainText(), ReportTemplateDefaults::daily());
    const auto lastSent = [&f] {
        const auto puts = f.settingsPuts();
        return puts.isEmpty() ? QString() : puts.last().json().value(u"reportTemplate"_s).toString();
    };
    QTRY_COMPARE(lastSent(), ReportTemplateDefaults::daily());
}

QTEST_MAIN(TestSettingsReportTabs)
#include "test_settings_report_tabs.moc"
