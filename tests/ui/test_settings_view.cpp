// The settings screen on a real store file with a live central state and the
// test backend: the one record and its save path, each control's field, push
// and hand-over, the general, speech, privacy, report, account and about tabs.
// Nothing here touches the Secret Service (tests/desktop does).
#include "ai/AiTestSupport.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/FakeWhisper.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TlsUpdateServer.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/AIService.h"
#include "TavikApp/Services/ApiService.h"
#include "TavikApp/Services/CommunityIdentity.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Settings/AboutSettingsTab.h"
#include "TavikApp/UI/Settings/AccountSettingsTab.h"
#include "TavikApp/UI/Settings/GeneralSettingsTab.h"
#include "TavikApp/UI/Settings/PrivacySettingsTab.h"
#include "TavikApp/UI/Settings/ReportSettingsTab.h"
#include "TavikApp/UI/Settings/SettingsStepper.h"
#include "TavikApp/UI/Settings/SettingsView.h"
#include "TavikApp/UI/Settings/SpeechSettingsTab.h"
#include "TavikApp/UI/Settings/TrackingSettingsTab.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString profileId = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
const QDateTime moment(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
// Pushes of the record go out one after another; a busy machine takes its time.
constexpr int chainWaitMs = 30'000;

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The central state on a store file, the backend for the pushes and the
// account, a second server as the AI, the clock at 10:00 UTC on 15 December.
struct Fixture
{
    TempHome home;
    FakeClock clock{moment};
    TestBackend backend;
    TestBackend fakeAI;
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    AIService ai{fakeAI.originUrl()};
    std::unique_ptr<RecordStore> store = openStore(home.dataHome() + u"/settings.store"_s);
    AppState state;
    QList<int> quits;

    Fixture()
    {
        WorkDay::resetConfiguration();
        AiTest::setKey({});
        backend.setDefaultAnswer({.body = "{}"});
        state.attach(*store);
        state.setAIService(&ai);
        state.setBackendClient(&api);
    }
    ~Fixture()
    {
        // The pushes of one record go out one after another, each from the
        // event loop: they have all ended once nothing is in flight and no
        // new request came for a while. A chain cut off by its client going
        // would hold the next test's pushes.
        qsizetype seen = -1;
        for (int round = 0; round < 100; ++round) {
            QTest::qWait(40);
            const qsizetype now = backend.requestCount() + fakeAI.requestCount();
            if (now == seen && backend.inFlight() == 0 && fakeAI.inFlight() == 0)
                break;
            seen = now;
        }
        AiTest::setKey({});
        WorkDay::resetConfiguration();
    }

    RecordContext& context() { return *state.recordContext(); }

    std::unique_ptr<SettingsView> view(std::optional<UpdateService::Options> update = std::nullopt)
    {
        SettingsScreenState::Options options;
        options.api = &api;
        options.update = std::move(update);
        options.quit = [this] { quits.append(1); };
        return std::make_unique<SettingsView>(state, context(), options);
    }

    QList<TestBackend::Request> settingsPuts() const { return backend.requests(u"/api/settings"_s); }

    qint64 settingsRows()
    {
        RecordContext fresh(*store);
        return fresh.fetchCount(SettingsModel::description());
    }

    std::shared_ptr<SettingsModel> stored()
    {
        RecordContext fresh(*store);
        return fresh.fetchFirst<SettingsModel>();
    }
};

// Typed one character at a time, as keys would (QTest::keyClicks takes Latin-1 only).
void keyIn(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    keyIn(field, text);
}

QStringList tabLabels(const QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out.append(tabs->tabText(i));
    return out;
}

} // namespace

class TestSettingsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void shellAndOneRecord();
    void showingWritesNothing();
    void theme();
    void controls_data();
    void controls();
    void tenStepsGoOutInOrder();
    void stepperRanges_data();
    void stepperRanges();
    void displayName_data();
    void displayName();
    void analyseNow_data();
    void analyseNow();
    void analyseNowWithoutKey();
    void speechEngine();
    void purge_data();
    void purge();
    void reportDays_data();
    void reportDays();
    void templateKeepsWhatIsTyped();
    void nicknameLoad_data();
    void nicknameLoad();
    void nicknameSave();
    void withdrawalFailureClearsNothing();
    void withdrawalRunsOnce();
    void about();
};

void TestSettingsView::initTestCase()
{
    QVERIFY(TlsUpdateServer::trustTestAuthority());
    QCoreApplication::setApplicationVersion(u"1.0.0"_s);
}

void TestSettingsView::init()
{
    qunsetenv("PATH_EXTRA");
}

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
    QTest::qWait(50);
    QCOMPARE(commits, 0);
    QVERIFY(f.settingsPuts().isEmpty());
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
    QTRY_COMPARE_WITH_TIMEOUT(f.settingsPuts().size(), changes, chainWaitMs);
    QTest::qWait(30);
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
            ActivityTrackerLogic tracker = f.state.tracker();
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
    QTRY_COMPARE_WITH_TIMEOUT(f.settingsPuts().size(), 10, chainWaitMs);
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
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("shown");
    QTest::addColumn<qint64>("storedAfter");
    QTest::newRow("60 s, increase") << 0 << qint64(60) << 1 << 60 << qint64(60);
    QTest::newRow("1 s, decrease") << 0 << qint64(1) << -1 << 1 << qint64(1);
    QTest::newRow("900 s, increase") << 1 << qint64(900) << 1 << 900 << qint64(900);
    QTest::newRow("45 s off the grid, increase") << 1 << qint64(45) << 1 << 75 << qint64(75);
    QTest::newRow("5 min, decrease") << 2 << qint64(5) << -1 << 5 << qint64(5);
    QTest::newRow("imported 1000 s shows 900, increase writes nothing")
        << 1 << qint64(1000) << 1 << 900 << qint64(1000);
    QTest::newRow("imported 1000 s, decrease") << 1 << qint64(1000) << -1 << 870 << qint64(870);
    QTest::newRow("retention 3 shows 7, increase") << 3 << qint64(3) << 1 << 8 << qint64(8);
    QTest::newRow("retention 365, increase") << 3 << qint64(365) << 1 << 365 << qint64(365);
}

void TestSettingsView::stepperRanges()
{
    QFETCH(int, which);
    QFETCH(qint64, stored);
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
    QCOMPARE(stepper->value(),
             int(std::clamp<qint64>(stored, stepper->spinBox()->minimum(), stepper->spinBox()->maximum())));
    stepper->stepBy(steps);
    QCOMPARE(stepper->value(), shown);
    const auto record = f.stored();
    const qint64 after = QList<qint64>{record->minSessionSeconds(), record->idleThresholdSeconds(),
                                       record->autoUnlinkAfterIdleMinutes(), record->retentionDays()}
                             .at(which);
    QCOMPARE(after, storedAfter);
    QTest::qWait(30);
    QCOMPARE(f.settingsPuts().size(), storedAfter == stored ? 0 : 1);
}

void TestSettingsView::displayName_data()
{
    QTest::addColumn<QString>("loginMode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nickname");        // the account tab's field afterwards
    QTest::addColumn<QVariant>("storedNickname"); // "communityNickname"
    QTest::addColumn<QVariant>("storedProfile");  // "communityProfileId"
    QTest::addColumn<QVariant>("storedName");     // "communityDisplayName"
    QTest::newRow("local") << u"local"_s << u" 김하나 "_s << u" 김하나 "_s << QVariant(u"김하나"_s) << QVariant()
                           << QVariant(u"김하나"_s);
    QTest::newRow("local, blanks only") << u""_s << u"   "_s << u"   "_s << QVariant() << QVariant() << QVariant();
    QTest::newRow("google") << u"google"_s << u"김하나"_s << u"서버닉"_s << QVariant(u"서버닉"_s) << QVariant(profileId)
                            << QVariant(u"김하나"_s);
}

void TestSettingsView::displayName()
{
    QFETCH(QString, loginMode);
    QFETCH(QString, typed);
    QFETCH(QString, nickname);
    QFETCH(QVariant, storedNickname);
    QFETCH(QVariant, storedProfile);
    QFETCH(QVariant, storedName);
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, loginMode);
    CommunityIdentity::setProfile(QUuid::fromString(profileId), u"서버닉"_s, std::nullopt);
    auto view = f.view();
    view->state().setNickname(u"서버닉"_s);
    keyIn(view->generalTab()->displayNameField(), typed);
    QCOMPARE(f.stored()->userDisplayName(), typed);
    QCOMPARE(view->accountTab()->nicknameField()->text(), nickname);
    const auto asVariant = [](const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); };
    QCOMPARE(asVariant(UserDefaults::string(u"communityNickname"_s)), storedNickname);
    QCOMPARE(asVariant(UserDefaults::string(u"communityProfileId"_s)), storedProfile);
    QCOMPARE(asVariant(UserDefaults::string(CommunityIdentity::displayNameKey)), storedName);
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

void TestSettingsView::speechEngine()
{
    Fixture f;
    auto view = f.view();
    SpeechSettingsTab* tab = view->transcriptionTab();
    tab->detectEngine();
    QCOMPARE(tab->engineLabel()->text(), u"AI 엔진이 감지되지 않음"_s);
    QVERIFY(!tab->preferredEngineSwitch()->isVisibleTo(tab));
    QVERIFY(!tab->fallbackSwitch()->isChecked());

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

void TestSettingsView::purge_data()
{
    QTest::addColumn<qint64>("retention");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("sessionsLeft");
    QTest::newRow("30 days") << qint64(30) << u"보관 기간 30일 기준으로 2건을 삭제했습니다."_s << 1;
    QTest::newRow("3 days, held to 7") << qint64(3) << u"보관 기간 7일 기준으로 3건을 삭제했습니다."_s << 0;
}

void TestSettingsView::purge()
{
    QFETCH(qint64, retention);
    QFETCH(QString, line);
    QFETCH(int, sessionsLeft);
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
    QVERIFY(!QFile::exists(audio));
    RecordContext fresh(*f.store);
    QCOMPARE(fresh.fetchCount(ActivitySessionModel::description()), qint64(sessionsLeft));
    QCOMPARE(fresh.fetchCount(MeetingRecordingModel::description()), qint64(0));
    tab->purgeButton()->click();
    QCOMPARE(tab->purgeMessage()->text(),
             u"보관 기간 %1일 기준으로 정리할 오래된 데이터가 없습니다."_s.arg(
                 SettingsScreenState::effectiveRetentionDays(retention)));
}

void TestSettingsView::reportDays_data()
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

void TestSettingsView::reportDays()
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

void TestSettingsView::templateKeepsWhatIsTyped()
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
    QTRY_COMPARE_WITH_TIMEOUT(lastSent(), ReportTemplateDefaults::daily(), chainWaitMs);
}

void TestSettingsView::nicknameLoad_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("profile");
    QTest::newRow("profile") << 200 << u"서버닉"_s << profileId;
    // A failed load falls back to the display name and keeps the stored id.
    QTest::newRow("failed") << 500 << u"표시이름"_s << u"6F9619FF-8B86-D011-B42D-00C04FC96401"_s;
}

void TestSettingsView::nicknameLoad()
{
    QFETCH(int, status);
    QFETCH(QString, field);
    QFETCH(QString, profile);
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    CommunityIdentity::setProfile(QUuid::fromString(u"6F9619FF-8B86-D011-B42D-00C04FC96401"_s), std::nullopt,
                                  std::nullopt);
    f.backend.enqueue(
        "GET", u"/api/profile"_s,
        {.status = status,
         .body = json({{u"id"_s, profileId}, {u"email"_s, u"me@example.com"_s}, {u"nickname"_s, u"서버닉"_s}}),
         .delayMs = 100});
    auto view = f.view();
    view->state().edit([](SettingsModel& s) { s.setUserDisplayName(u"표시이름"_s); });
    view->state().loadNickname();
    QVERIFY(!view->accountTab()->nicknameField()->isEnabled());
    QTRY_VERIFY(!view->state().nicknameLoading());
    QVERIFY(view->accountTab()->nicknameField()->isEnabled());
    QCOMPARE(view->accountTab()->nicknameField()->text(), field);
    QCOMPARE(UserDefaults::string(u"communityProfileId"_s), profile);
    QVERIFY(!view->state().nicknameMessage());
}

void TestSettingsView::nicknameSave()
{
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    f.backend.enqueue(
        "PUT", u"/api/profile"_s,
        {.body = json({{u"id"_s, profileId}, {u"email"_s, u"me@example.com"_s}, {u"nickname"_s, u"<b>abc</b>"_s}})});
    auto view = f.view();
    AccountSettingsTab* tab = view->accountTab();
    QLineEdit* field = tab->nicknameField();
    keyIn(field, u"   "_s);
    QVERIFY(!tab->nicknameSaveButton()->isEnabled());
    field->clear();
    keyIn(field, u"  abc "_s);
    QVERIFY(tab->nicknameSaveButton()->isEnabled());
    tab->nicknameSaveButton()->click();
    QCOMPARE(tab->nicknameSaveButton()->text(), u"저장 중…"_s);
    QTRY_VERIFY(!view->state().nicknameSaving());
    const QList<TestBackend::Request> puts = f.backend.requests(u"/api/profile"_s);
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().body, QByteArray(R"({"nickname":"abc"})"));
    // The answer's nickname, shown as plain text.
    QCOMPARE(field->text(), u"<b>abc</b>"_s);
    QCOMPARE(tab->nicknameMessage()->text(), u"닉네임을 저장했습니다."_s);
    QCOMPARE(tab->nicknameMessage()->textFormat(), Qt::PlainText);
    QVERIFY(tab->nicknameMessage()->color() == Theme::success);
    QCOMPARE(UserDefaults::string(u"communityProfileId"_s), profileId);
}

void TestSettingsView::withdrawalFailureClearsNothing()
{
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    UserDefaults::setBoolean(u"hasCompletedLogin"_s, true);
    CommunityIdentity::setProfile(QUuid::fromString(profileId), u"닉"_s, u"me@example.com"_s);
    f.backend.enqueue("DELETE", u"/api/auth/withdraw/"_s + profileId, {.status = 500});
    auto view = f.view();
    view->accountTab()->withdrawButton()->click();
    QTRY_VERIFY(!view->state().withdrawing());
    const QList<TestBackend::Request> requests = f.backend.requests(u"/api/auth/withdraw/"_s + profileId);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("DELETE"));
    QCOMPARE(view->accountTab()->accountMessage()->text(),
             u"계정 연결 해제에 실패했습니다: API request failed with HTTP 500."_s);
    QCOMPARE(UserDefaults::string(u"loginMode"_s), u"google"_s);
    QCOMPARE(UserDefaults::boolean(u"hasCompletedLogin"_s), true);
    QCOMPARE(UserDefaults::string(u"communityProfileId"_s), profileId);
    QCOMPARE(UserDefaults::string(u"loggedInEmail"_s), u"me@example.com"_s);
}

void TestSettingsView::withdrawalRunsOnce()
{
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    CommunityIdentity::setProfile(QUuid::fromString(profileId), std::nullopt, std::nullopt);
    f.backend.enqueue("DELETE", u"/api/auth/withdraw/"_s + profileId, {.status = 500, .delayMs = 200});
    auto view = f.view();
    view->accountTab()->withdrawButton()->click();
    view->accountTab()->withdrawButton()->click();
    QTRY_VERIFY(!view->state().withdrawing());
    QTest::qWait(50);
    QCOMPARE(f.backend.requests(u"/api/auth/withdraw/"_s + profileId).size(), 1);
}

void TestSettingsView::about()
{
    Fixture f;
    FakeScheduler scheduler(&f.clock);
    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    TlsUpdateServer server;
    UpdateService::Options options;
    options.host = u"localhost"_s;
    options.port = server.port();
    options.locateInstallation = [] { return std::nullopt; };
    options.openFile = [](const QString&) { return true; };
    options.revealFile = [](const QString&) { return false; };
    auto view = f.view(options);
    AboutSettingsTab* tab = view->aboutTab();

    // Before the first check.
    QCOMPARE(tab->statusLine()->text(), u"업데이트를 확인하지 않았습니다."_s);
    QVERIFY(tab->checkButton()->isEnabled());
    QVERIFY(!tab->availableRows()->isVisibleTo(tab));
    QVERIFY(!tab->autoUpdateSwitch()->isEnabled());
    QVERIFY(tab->autoUpdateSwitch()->isChecked());

    // Nothing newer.
    server.setAnswer(u"/version-linux.json"_s,
                     {.body = json({{u"version"_s, u"1.0.0"_s}, {u"url"_s, server.url(u"/a.zip"_s).toString()}})});
    tab->checkButton()->click();
    QCOMPARE(tab->checkButton()->text(), u"확인 중…"_s);
    QTRY_VERIFY(view->state().updater().lastCheckedAt().has_value());
    QTRY_VERIFY(tab->statusLine()->text().startsWith(u"마지막 확인: "_s));
    QVERIFY(tab->statusLine()->text().endsWith(u" · 현재 최신 버전입니다."_s));
    QVERIFY(!tab->availableRows()->isVisibleTo(tab));

    // A bad digest: the rows stay, the install button offers another try, nothing quits.
    const qint64 size = 300'000;
    server.setAnswer(u"/pkg.zip"_s, {.generatedBytes = size});
    const auto manifest = [&](const QByteArray& digest) {
        return json({{u"version"_s, u"2.0.0"_s},
                     {u"url"_s, server.url(u"/pkg.zip"_s).toString()},
                     {u"notes"_s, u"<b>고침</b>"_s},
                     {u"sha256"_s, QString::fromLatin1(digest)}});
    };
    server.setAnswer(u"/version-linux.json"_s, {.body = manifest(QByteArray(64, 'a'))});
    tab->checkButton()->click();
    QTRY_VERIFY(tab->availableRows()->isVisibleTo(tab));
    QTRY_COMPARE(tab->statusLine()->text(), u"무결성 검증에 실패하여 설치를 중단했습니다."_s);
    QCOMPARE(tab->installButton()->text(), u"지금 설치"_s);
    QVERIFY(tab->installButton()->isEnabled());
    QCOMPARE(tab->releaseNotes()->text(), u"<b>고침</b>"_s);
    QCOMPARE(tab->releaseNotes()->textFormat(), Qt::PlainText);
    QCOMPARE(tab->availableVersion()->text(), u"새 버전 v2.0.0"_s);
    QCOMPARE(scheduler.count(u"SettingsView.quitAfterInstall"_s), 0);

    // A good one installs within the same action and quits 0.8 s later;
    // while it downloads, both buttons are off.
    server.setAnswer(u"/pkg.zip"_s, {.generatedBytes = size, .stallAt = 100'000});
    server.setAnswer(u"/version-linux.json"_s, {.body = manifest(TlsUpdateServer::generatedSha256Hex(size))});
    tab->checkButton()->click();
    QTRY_VERIFY(server.stalled());
    QTRY_VERIFY(tab->installButton()->text().startsWith(u"설치 중… "_s));
    QVERIFY(tab->installButton()->text().endsWith(u'%'));
    QVERIFY(!tab->installButton()->isEnabled());
    QVERIFY(!tab->checkButton()->isEnabled());
    server.resume();
    QTRY_COMPARE(scheduler.count(u"SettingsView.quitAfterInstall"_s), 1);
    QVERIFY(view->state().updater().statusMessage().has_value());
    for (const FakeScheduler::Entry& job : scheduler.jobs()) {
        if (job.name == u"SettingsView.quitAfterInstall"_s)
            QCOMPARE(job.interval, std::chrono::milliseconds(800));
    }
    QVERIFY(f.quits.isEmpty());
    scheduler.advance(std::chrono::milliseconds(799));
    QVERIFY(f.quits.isEmpty());
    scheduler.advance(std::chrono::milliseconds(1));
    QCOMPARE(f.quits.size(), 1);
}

QTEST_MAIN(TestSettingsView)
#include "test_settings_view.moc"
