// The settings screen on a real store file with a live central state and the
// test backend: the one record and its save path, each control's field, push
// and hand-over, the general, tracking and privacy tabs. The speech and report
// tabs are test_settings_report_tabs, the account and about tabs
// test_settings_account_tabs. Nothing here touches the Secret Service
// (tests/desktop does).
#include "SettingsScreenFixture.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/Manual/ManualView.h"

#include <QRegularExpression>

using namespace SettingsScreens;

class TestSettingsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startSettingsSuite(); }
    void init() { startSettingsTest(); }

    void shellAndOneRecord();
    void showingWritesNothing();
    void theme();
    void controls_data();
    void controls();
    void tenStepsGoOutInOrder();
    void stepperRanges_data();
    void stepperRanges();
    void analyseNow_data();
    void analyseNow();
    void analyseNowWithoutKey();
    void purge_data();
    void purge();
    void manualPathsLeadHere();
};

enum class Control {
    tracking,
    autoTask,
    displayName,
    workDayStart,
    minSession,
    idleThreshold,
    autoUnlink,
    retention,
    excludedDomains,
    reportTime
};

void TestSettingsView::shellAndOneRecord()
{
    Fixture f;
    // A template that lost its placeholders is repaired by the first read.
    {
        RecordContext seed(*f.store);
        auto record = SettingsModel::make();
        record->setReportTemplate(u"나만의 양식"_s);
        seed.insert(record);
        QVERIFY(seed.save());
    }
    auto first = f.view();
    auto second = f.view();
    QCOMPARE(f.settingsRows(), qint64(1));
    QCOMPARE(f.stored()->reportTemplate(), ReportTemplateDefaults::daily());

    QTabWidget* tabs = first->tabs();
    QCOMPARE(
        tabLabels(tabs),
        (QStringList{u"일반"_s, u"확장"_s, u"음성인식"_s, u"추적"_s, u"개인정보"_s, u"보고"_s, u"계정"_s, u"정보"_s}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(first->windowTitle(), u"설정"_s);
    QCOMPARE(first->minimumSize(), QSize(680, 540));
    QCOMPARE(first->sizeHint(), QSize(760, 640));

    // Two instances follow each other.
    first->generalTab()->trackingSwitch()->click();
    QVERIFY(!second->generalTab()->trackingSwitch()->isChecked());
    type(second->reportTab()->timeField(), u"08:15"_s);
    QCOMPARE(first->reportTab()->timeField()->text(), u"08:15"_s);
}

void TestSettingsView::showingWritesNothing()
{
    Fixture f;
    // An empty store: the screens make the one record of defaults once.
    auto a = f.view();
    auto b = f.view();
    QCOMPARE(f.settingsRows(), qint64(1));
    const auto record = f.stored();
    QCOMPARE(record->minSessionSeconds(), qint64(5));
    QCOMPARE(record->autoReportDays(), u"Mon,Tue,Wed,Thu,Fri"_s);
    QCOMPARE(a->tracingTab()->minSessionStepper()->labelText(), u"최소 세션: 5초"_s);
    QCOMPARE(a->tracingTab()->idleThresholdStepper()->labelText(), u"유휴 기준: 180초"_s);
    QCOMPARE(a->tracingTab()->autoUnlinkStepper()->labelText(), u"유휴 후 자동 해제: 30분"_s);

    int commits = 0;
    connect(&f.context(), &RecordContext::changed, this, [&commits] { ++commits; });
    for (int i = 0; i < a->tabs()->count(); ++i) {
        a->tabs()->setCurrentIndex(i);
        b->tabs()->setCurrentIndex(i);
    }
    for (auto* view : {a.get(), b.get()}) {
        view->generalTab()->refresh();
        view->transcriptionTab()->refresh();
        view->tracingTab()->refresh();
        view->privacyTab()->refresh();
        view->reportTab()->refresh();
        view->accountTab()->refresh();
        view->aboutTab()->refresh();
    }
    // A change after them commits and pushes after anything they started.
    a->privacyTab()->retentionStepper()->stepBy(1);
    QTRY_COMPARE(f.settingsPuts().size(), 1);
    QVERIFY(Settle::pushes({&f.backend}));
    QCOMPARE(commits, 1);
    QCOMPARE(f.settingsPuts().size(), 1);
    QVERIFY(!UserDefaults::string(u"themeMode"_s));
    QVERIFY(!UserDefaults::boolean(u"tavik-app.transcription.useWhisper"_s));
}

void TestSettingsView::theme()
{
    Fixture f;
    auto a = f.view();
    auto b = f.view();
    QVERIFY(a->generalTab()->themeButton(u"system"_s)->isChecked());
    a->generalTab()->themeButton(u"dark"_s)->click();
    QCOMPARE(UserDefaults::string(u"themeMode"_s), u"dark"_s);
    // The other instance follows through the user defaults' change signal.
    QVERIFY(b->generalTab()->themeButton(u"dark"_s)->isChecked());
    QVERIFY(!b->generalTab()->themeButton(u"system"_s)->isChecked());
    // A stored value that names no mode ticks none.
    UserDefaults::setString(u"themeMode"_s, u"Dark"_s);
    for (const QString& raw : {u"system"_s, u"light"_s, u"dark"_s})
        QVERIFY(!b->generalTab()->themeButton(raw)->isChecked());
    UserDefaults::remove(u"themeMode"_s);
}

void TestSettingsView::controls_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("sent");
    QTest::addColumn<bool>("takenAtOnce");
    QTest::newRow("tracking switch") << Control::tracking << u"trackingEnabled"_s << QJsonValue(false) << true;
    QTest::newRow("auto-task switch") << Control::autoTask << u"autoTaskFromChatEnabled"_s << QJsonValue(false)
                                      << false;
    QTest::newRow("display name") << Control::displayName << u"userDisplayName"_s << QJsonValue(u"홍길동"_s) << false;
    QTest::newRow("work-day start") << Control::workDayStart << u"workDayStartTime"_s << QJsonValue(u"07:30"_s) << true;
    QTest::newRow("minimum session") << Control::minSession << u"minSessionSeconds"_s << QJsonValue(6) << true;
    QTest::newRow("idle threshold") << Control::idleThreshold << u"idleThresholdSeconds"_s << QJsonValue(210) << true;
    QTest::newRow("auto unlink") << Control::autoUnlink << u"autoUnlinkAfterIdleMinutes"_s << QJsonValue(35) << true;
    QTest::newRow("retention") << Control::retention << u"retentionDays"_s << QJsonValue(89) << true;
    QTest::newRow("excluded domains") << Control::excludedDomains << u"excludedDomainsBlob"_s
                                      << QJsonValue(u"example.com"_s) << true;
    QTest::newRow("report time") << Control::reportTime << u"autoReportTime"_s << QJsonValue(u"9"_s) << false;
}

void TestSettingsView::controls()
{
    QFETCH(Control, control);
    QFETCH(QString, key);
    QFETCH(QJsonValue, sent);
    QFETCH(bool, takenAtOnce);
    Fixture f;
    auto view = f.view();
    const AppSettings before = f.state.settings();
    switch (control) {
    case Control::tracking: view->generalTab()->trackingSwitch()->click(); break;
    case Control::autoTask: view->generalTab()->autoTaskSwitch()->click(); break;
    case Control::displayName:
        view->generalTab()->displayNameField()->setText({});
        keyIn(view->generalTab()->displayNameField(), u"홍길동"_s);
        break;
    case Control::workDayStart: {
        QLineEdit* field = view->generalTab()->workDayStartField();
        field->clear();
        f.backend.clearRequests();
        keyIn(field, u"07:30"_s);
        break;
    }
    case Control::minSession: view->tracingTab()->minSessionStepper()->stepBy(1); break;
    case Control::idleThreshold: view->tracingTab()->idleThresholdStepper()->stepBy(1); break;
    case Control::autoUnlink: view->tracingTab()->autoUnlinkStepper()->stepBy(1); break;
    case Control::retention: view->privacyTab()->retentionStepper()->stepBy(-1); break;
    case Control::excludedDomains: view->privacyTab()->excludedDomainsEditor()->setPlainText(u"example.com"_s); break;
    case Control::reportTime: {
        QLineEdit* field = view->reportTab()->timeField();
        field->clear();
        keyIn(field, u"9"_s);
        break;
    }
    }
    // The field as stored, its PUT (the last one), and the central state.
    const QJsonObject stored = [&] {
        auto record = f.stored();
        return QJsonObject{{u"trackingEnabled"_s, record->trackingEnabled()},
                           {u"autoTaskFromChatEnabled"_s, record->autoTaskFromChatEnabled()},
                           {u"userDisplayName"_s, record->userDisplayName()},
                           {u"workDayStartTime"_s, record->workDayStartTime()},
                           {u"minSessionSeconds"_s, record->minSessionSeconds()},
                           {u"idleThresholdSeconds"_s, record->idleThresholdSeconds()},
                           {u"autoUnlinkAfterIdleMinutes"_s, record->autoUnlinkAfterIdleMinutes()},
                           {u"retentionDays"_s, record->retentionDays()},
                           {u"excludedDomainsBlob"_s, record->excludedDomainsBlob()},
                           {u"autoReportTime"_s, record->autoReportTime()}};
    }();
    QCOMPARE(stored.value(key), sent);
    // One PUT per change: a switch or a step once, a typed text per character.
    const int changes = control == Control::workDayStart ? 5 : control == Control::displayName ? 3 : 1;
    QTRY_COMPARE(f.settingsPuts().size(), changes);
    QVERIFY(Settle::pushes({&f.backend}));
    const QList<TestBackend::Request> puts = f.settingsPuts();
    QCOMPARE(puts.size(), changes);
    const QString wireKey = key == u"excludedDomainsBlob"_s ? u"excludedDomains"_s : key;
    const QJsonObject body = puts.last().json();
    if (wireKey == u"excludedDomains"_s) {
        QVERIFY(body.contains(u"excludedDomains"_s) || body.contains(u"excludedDomainsBlob"_s));
        const QJsonValue value = body.contains(u"excludedDomainsBlob"_s) ? body.value(u"excludedDomainsBlob"_s)
                                                                         : body.value(u"excludedDomains"_s);
        QVERIFY2(value == sent || value == QJsonArray{u"example.com"_s}, qPrintable(QString::fromUtf8(json(body))));
    } else {
        QCOMPARE(body.value(wireKey), sent);
    }

    const AppSettings now = f.state.settings();
    if (!takenAtOnce) {
        QCOMPARE(now, before);
        return;
    }
    switch (control) {
    case Control::tracking: QVERIFY(!now.trackingEnabled); break;
    case Control::workDayStart:
        QCOMPARE(WorkDay::window().startHour, 7);
        QCOMPARE(WorkDay::window().startMinute, 30);
        break;
    case Control::minSession: {
        QCOMPARE(now.minSessionSeconds, qint64(6));
        // A 5 s session now closes filtered, a 6 s one does not.
        for (const auto& [seconds, filtered] : {std::pair{5, true}, std::pair{6, false}}) {
            ActivityTrackerLogic tracker = f.state.intake().tracker();
            BrowserEvent focus = BrowserEvent::make(BrowserEventType::tabActivated);
            focus.url = u"https://example.org/page"_s;
            focus.timestamp = moment;
            tracker.handle(focus);
            const auto session = tracker.flush(moment.addSecs(seconds));
            QVERIFY(session);
            QCOMPARE(session->isFiltered, filtered);
        }
        break;
    }
    case Control::idleThreshold: QCOMPARE(now.idleThresholdSeconds, qint64(210)); break;
    case Control::autoUnlink: QCOMPARE(now.autoUnlinkAfterIdleMinutes, qint64(35)); break;
    case Control::retention: QCOMPARE(now.retentionDays, qint64(89)); break;
    case Control::excludedDomains: QCOMPARE(now.excludedDomains, QStringList{u"example.com"_s}); break;
    default: QFAIL("no row");
    }
}

void TestSettingsView::tenStepsGoOutInOrder()
{
    Fixture f;
    auto view = f.view();
    // The first answer is held: the other nine wait behind it, in order.
    f.backend.enqueue("PUT", u"/api/settings"_s, {.body = "{}", .delayMs = 400});
    SettingsStepper* stepper = view->tracingTab()->idleThresholdStepper();
    for (int i = 0; i < 10; ++i)
        stepper->stepBy(1);
    QCOMPARE(stepper->labelText(), u"유휴 기준: 480초"_s);
    QTRY_COMPARE(f.settingsPuts().size(), 10);
    QList<qint64> sent;
    for (const TestBackend::Request& put : f.settingsPuts())
        sent.append(put.json().value(u"idleThresholdSeconds"_s).toInteger());
    QCOMPARE(sent, (QList<qint64>{210, 240, 270, 300, 330, 360, 390, 420, 450, 480}));
    QCOMPARE(f.backend.maxInFlight(), 1);
    QCOMPARE(f.stored()->idleThresholdSeconds(), qint64(480));
}

void TestSettingsView::stepperRanges_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("shown");
    QTest::addColumn<qint64>("storedAfter");
    QTest::newRow("60 s, increase") << 0 << qint64(60) << 60 << 1 << 60 << qint64(60);
    QTest::newRow("1 s, decrease") << 0 << qint64(1) << 1 << -1 << 1 << qint64(1);
    QTest::newRow("900 s, increase") << 1 << qint64(900) << 900 << 1 << 900 << qint64(900);
    QTest::newRow("45 s off the grid, increase") << 1 << qint64(45) << 45 << 1 << 75 << qint64(75);
    QTest::newRow("5 min, decrease") << 2 << qint64(5) << 5 << -1 << 5 << qint64(5);
    QTest::newRow("imported 1000 s shows 900, increase writes nothing")
        << 1 << qint64(1000) << 900 << 1 << 900 << qint64(1000);
    QTest::newRow("imported 1000 s, decrease") << 1 << qint64(1000) << 900 << -1 << 870 << qint64(870);
    QTest::newRow("retention 3 shows 7, increase") << 3 << qint64(3) << 7 << 1 << 8 << qint64(8);
    QTest::newRow("retention 365, increase") << 3 << qint64(365) << 365 << 1 << 365 << qint64(365);
    // The sweep keeps an imported period longer than a year as it is, so the
    // stepper shows it until its first step down brings it into the range.
    QTest::newRow("retention 400 shows 400, increase writes nothing")
        << 3 << qint64(400) << 400 << 1 << 400 << qint64(400);
    QTest::newRow("retention 400, decrease") << 3 << qint64(400) << 400 << -1 << 365 << qint64(365);
    QTest::newRow("retention 400, ten down") << 3 << qint64(400) << 400 << -10 << 365 << qint64(365);
}

void TestSettingsView::stepperRanges()
{
    QFETCH(int, which);
    QFETCH(qint64, stored);
    QFETCH(int, shownBefore);
    QFETCH(int, steps);
    QFETCH(int, shown);
    QFETCH(qint64, storedAfter);
    Fixture f;
    {
        RecordContext seed(*f.store);
        auto record = SettingsModel::make();
        record->setMinSessionSeconds(which == 0 ? stored : 5);
        record->setIdleThresholdSeconds(which == 1 ? stored : 180);
        record->setAutoUnlinkAfterIdleMinutes(which == 2 ? stored : 30);
        record->setRetentionDays(which == 3 ? stored : 90);
        seed.insert(record);
        QVERIFY(seed.save());
    }
    auto view = f.view();
    SettingsStepper* stepper =
        QList<SettingsStepper*>{view->tracingTab()->minSessionStepper(), view->tracingTab()->idleThresholdStepper(),
                                view->tracingTab()->autoUnlinkStepper(), view->privacyTab()->retentionStepper()}
            .at(which);
    // The number before the unit, a letter.
    const auto shownNumber = [stepper] { return stepper->labelText().section(u": "_s, 1).chopped(1).toInt(); };
    QCOMPARE(stepper->value(), shownBefore);
    QCOMPARE(shownNumber(), shownBefore);
    stepper->stepBy(steps);
    QCOMPARE(stepper->value(), shown);
    QCOMPARE(shownNumber(), shown);
    const auto record = f.stored();
    const qint64 after = QList<qint64>{record->minSessionSeconds(), record->idleThresholdSeconds(),
                                       record->autoUnlinkAfterIdleMinutes(), record->retentionDays()}
                             .at(which);
    QCOMPARE(after, storedAfter);
    if (storedAfter != stored) {
        QTRY_COMPARE(f.settingsPuts().size(), 1);
        return;
    }
    // Nothing written, nothing pushed: a change of another stepper is pushed
    // after anything this step would have pushed.
    const bool markRetention = which != 3;
    SettingsStepper* marker =
        markRetention ? view->privacyTab()->retentionStepper() : view->tracingTab()->minSessionStepper();
    const QString markerKey = markRetention ? u"retentionDays"_s : u"minSessionSeconds"_s;
    const qint64 markerValue = marker->value() + 1;
    marker->stepBy(1);
    QTRY_VERIFY(!f.settingsPuts().isEmpty()
                && f.settingsPuts().last().json().value(markerKey).toInteger() == markerValue);
    QCOMPARE(f.settingsPuts().size(), 1);
}

void TestSettingsView::analyseNow_data()
{
    QTest::addColumn<int>("aiStatus");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("success");
    QTest::newRow("two items") << 200 << u"2개의 할 일이 생성되었습니다."_s << true;
    QTest::newRow("the AI fails") << 500 << SettingsScreenState::emailAnalysisFailedText << false;
}

void TestSettingsView::analyseNow()
{
    QFETCH(int, aiStatus);
    QFETCH(QString, message);
    QFETCH(bool, success);
    Fixture f;
    AiTest::setKey("planted-key");
    QStringList ids;
    for (const QString& subject : {u"견적서 보내 주세요"_s, u"회의 자료 검토"_s}) {
        auto email =
            EmailMessageModel::make(std::nullopt, std::nullopt, subject, u"본문"_s, u"윤팀장 <yoon@example.com>"_s, {},
                                    moment.addSecs(-600), EmailDirection::inbound, std::nullopt);
        f.context().insert(email);
        ids.append(UuidText::format(email->id()));
    }
    QVERIFY(f.context().save());
    QJsonArray results;
    for (const QString& id : ids)
        results.append(
            QJsonObject{{u"email_id"_s, id}, {u"has_task"_s, true}, {u"title"_s, u"할 일"_s}, {u"reason"_s, u""_s}});
    const QString reply = QString::fromUtf8(json({{u"results"_s, results}}));
    f.fakeAI.setDefaultAnswer({.status = aiStatus, .body = aiStatus == 200 ? AiTest::answer(reply) : "{}"});
    f.backend.setDefaultAnswer({.body = "{}", .delayMs = 0});

    auto view = f.view();
    GeneralSettingsTab* tab = view->generalTab();
    tab->refresh();
    QCOMPARE(tab->aiBadge()->text(), u"AI 연결됨"_s);
    QVERIFY(tab->analyzeButton()->isEnabled());
    tab->analyzeButton()->click();
    QCOMPARE(tab->analyzeButton()->text(), u"분석 중…"_s);
    QVERIFY(!tab->analyzeButton()->isEnabled());
    QTRY_VERIFY(!view->state().emailAnalysisRunning());
    QCOMPARE(tab->analysisMessage()->text(), message);
    QCOMPARE(tab->analysisMessage()->color() == Theme::success, success);
    QCOMPARE(tab->analyzeButton()->text(), u"지금 오늘 메일 분석"_s);
}

void TestSettingsView::analyseNowWithoutKey()
{
    Fixture f;
    auto view = f.view();
    GeneralSettingsTab* tab = view->generalTab();
    QCOMPARE(tab->aiBadge()->text(), u"AI 엔진 필요"_s);
    QVERIFY(tab->aiBadge()->color() == Theme::warning);
    QVERIFY(!tab->analyzeButton()->isEnabled());
    // Called anyway, the scan does not run and the line says why, not "nothing new".
    view->state().analyzeEmailsNow();
    QTRY_VERIFY(!view->state().emailAnalysisRunning());
    QCOMPARE(view->state().emailAnalysisMessage(), SettingsScreenState::emailAnalysisUnavailableText);
}

void TestSettingsView::purge_data()
{
    QTest::addColumn<qint64>("retention");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("sessionsLeft");
    QTest::addColumn<int>("recordingsLeft");
    QTest::newRow("30 days") << qint64(30) << u"보관 기간 30일 기준으로 2건을 삭제했습니다."_s << 1 << 0;
    QTest::newRow("3 days, held to 7") << qint64(3) << u"보관 기간 7일 기준으로 3건을 삭제했습니다."_s << 0 << 0;
    QTest::newRow("400 days, as imported")
        << qint64(400) << u"보관 기간 400일 기준으로 정리할 오래된 데이터가 없습니다."_s << 2 << 1;
}

void TestSettingsView::purge()
{
    QFETCH(qint64, retention);
    QFETCH(QString, line);
    QFETCH(int, sessionsLeft);
    QFETCH(int, recordingsLeft);
    Fixture f;
    const QString audio = QDir(SupportFolder::subfolder(u"recordings"_s)).filePath(u"old.m4a"_s);
    {
        QFile file(audio);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("m4a");
    }
    for (int days : {100, 10}) {
        const QDateTime start = moment.addDays(-days);
        f.context().insert(
            ActivitySessionModel::make(ActivitySession::make(u"Chrome"_s, {}, {}, {}, start, start.addSecs(60))));
    }
    f.context().insert(MeetingRecordingModel::make(audio, 60, moment.addDays(-40), moment.addDays(-40), {}));
    QVERIFY(f.context().save());
    auto view = f.view();
    view->state().edit([retention](SettingsModel& s) { s.setRetentionDays(retention); });

    PrivacySettingsTab* tab = view->privacyTab();
    QVERIFY(!tab->purgeMessage()->isVisibleTo(tab));
    tab->purgeButton()->click();
    QCOMPARE(tab->purgeMessage()->text(), line);
    // One period on the screen: the stepper's and the line's.
    const QString period = tab->retentionStepper()->labelText().section(u": "_s, 1);
    QVERIFY2(line.startsWith(u"보관 기간 "_s + period + u' '), qPrintable(tab->retentionStepper()->labelText()));
    QCOMPARE(QFile::exists(audio), recordingsLeft == 1);
    RecordContext fresh(*f.store);
    QCOMPARE(fresh.fetchCount(ActivitySessionModel::description()), qint64(sessionsLeft));
    QCOMPARE(fresh.fetchCount(MeetingRecordingModel::description()), qint64(recordingsLeft));
    tab->purgeButton()->click();
    QCOMPARE(tab->purgeMessage()->text(),
             u"보관 기간 %1일 기준으로 정리할 오래된 데이터가 없습니다."_s.arg(std::max<qint64>(retention, 7)));
}

namespace {

// Every text a user reads under `root`: labels, buttons, field hints.
QStringList textsUnder(const QWidget* root)
{
    QStringList out;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(w))
            out.append(label->text());
        else if (const auto* pill = qobject_cast<const TavikPillButton*>(w))
            out.append(pill->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            out.append(button->text());
        else if (const auto* field = qobject_cast<const QLineEdit*>(w))
            out.append(field->placeholderText());
    }
    return out;
}

QString unspaced(QString text)
{
    return text.remove(u' ');
}

} // namespace

void TestSettingsView::manualPathsLeadHere()
{
    // "설정 → 일반 → 이메일·채팅 자동 분석 → "내 이름" 에 …": a tab, then what
    // that tab shows; the last step ends at its particle or its quotes.
    Fixture f;
    ManualView manual;
    auto view = f.view();
    QTabWidget* tabs = view->tabs();
    static const QRegularExpression last(u"^(?:\"([^\"]+)\"|(.+?)\\s*(?:에서|의|에)(?:\\s|$))"_s);
    int paths = 0;
    for (const QString& text : textsUnder(&manual)) {
        const QString lead = u"설정 → "_s;
        for (qsizetype at = text.indexOf(lead); at >= 0; at = text.indexOf(lead, at + 1)) {
            QStringList steps = text.mid(at + lead.size()).split(u" → "_s);
            const QRegularExpressionMatch end = last.match(steps.last());
            QVERIFY2(end.hasMatch(), qPrintable(text));
            steps.last() = end.captured(1).isEmpty() ? end.captured(2) : end.captured(1);
            int tab = -1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == steps.first())
                    tab = i;
            QVERIFY2(tab >= 0, qPrintable(u"no tab \""_s + steps.first() + u"\": "_s + text));
            const QStringList shown = textsUnder(tabs->widget(tab));
            for (const QString& step : steps.mid(1)) {
                const bool found = std::any_of(shown.begin(), shown.end(),
                                               [&](const QString& t) { return unspaced(t).contains(unspaced(step)); });
                QVERIFY2(found, qPrintable(u"no \""_s + step + u"\" in "_s + steps.first() + u": "_s + text));
            }
            ++paths;
        }
    }
    QVERIFY(paths >= 8);
}

QTEST_MAIN(TestSettingsView)
#include "test_settings_view.moc"
