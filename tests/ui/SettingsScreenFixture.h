// What the settings screen's tests share: the central state on a real store
// file, the test backend for the pushes and the account, a second one as the
// AI, and keys typed as a user would.
#pragma once

#include "ai/AiTestSupport.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/FakeWhisper.h"
#include "support/Settle.h"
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
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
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

namespace SettingsScreens {

inline const QString profileId = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
inline const QDateTime moment(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);

inline QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The central state on a store file, the backend for the pushes and the
// account, a second server as the AI, one as the update host, the clock at
// 10:00 UTC on 15 December.
struct Fixture
{
    TempHome home;
    FakeClock clock{moment};
    TestBackend backend;
    TestBackend fakeAI;
    std::unique_ptr<TlsUpdateServer> updateServer = std::make_unique<TlsUpdateServer>();
    UpdateService updates{updateOptions()};
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    AIService ai{fakeAI.originUrl()};
    std::unique_ptr<RecordStore> store = openStore(home.dataHome() + u"/settings.store"_s);
    AppState state{{.ai = &ai, .api = &api, .updates = &updates}};
    QList<int> quits;

    Fixture()
    {
        WorkDay::resetConfiguration();
        AiTest::setKey({});
        backend.setDefaultAnswer({.body = "{}"});
        state.attach(*store);
    }
    ~Fixture()
    {
        // A chain cut off by its client going would hold the next test's pushes.
        if (!Settle::pushes({&backend, &fakeAI}))
            qWarning("pushes still under way");
        AiTest::setKey({});
        WorkDay::resetConfiguration();
    }

    RecordContext& context() { return *state.recordContext(); }

    UpdateService::Options updateOptions() const
    {
        UpdateService::Options options;
        options.host = u"localhost"_s;
        options.port = updateServer->port();
        options.locateInstallation = [] { return std::nullopt; };
        options.openFile = [](const QString&) { return true; };
        options.revealFile = [](const QString&) { return false; };
        return options;
    }

    std::unique_ptr<SettingsView> view()
    {
        SettingsScreenState::Options options;
        options.api = &api;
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
inline void keyIn(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

inline void type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    keyIn(field, text);
}

inline QStringList tabLabels(const QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out.append(tabs->tabText(i));
    return out;
}

inline void startSettingsSuite()
{
    QVERIFY(TlsUpdateServer::trustTestAuthority());
    QCoreApplication::setApplicationVersion(u"1.0.0"_s);
}

inline void startSettingsTest()
{
    qunsetenv("PATH_EXTRA");
}

} // namespace SettingsScreens
