#pragma once

#include "today/TodayFixture.h"

#include "ai/AiTestSupport.h"

#include "support/Settle.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QMimeData>
#include <QNetworkAccessManager>
#include <QVBoxLayout>

// One dashboard panel body over a real store file: the central state with
// the test backend for pushes and a second one as the fake AI, the page
// state, and a bare panel frame.
namespace TodayPanelTest {

using namespace TodayTest;

template <typename Panel>
struct PanelBench : Bench
{
    TestBackend backend;
    TestBackend fakeAI;
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    AIService ai{fakeAI.originUrl()};
    AppState state{{.ai = &ai, .api = &api}};
    std::unique_ptr<TodayState> today;
    std::unique_ptr<TavikPanel> frame;
    Panel* panel = nullptr;

    explicit PanelBench(bool withKey = true, const QString& title = QStringLiteral("panel"),
                        const QString& symbol = QStringLiteral("sparkles"))
    {
        AiTest::setKey(withKey ? QByteArray("panel-key") : QByteArray());
        backend.setDefaultAnswer({.body = "{}"});
        state.attach(*store);
        today = std::make_unique<TodayState>(state, *state.recordContext(), nullptr, &api);
        auto* body = new QWidget;
        body->setLayout(new QVBoxLayout);
        body->layout()->setContentsMargins(0, 0, 0, 0);
        frame = std::make_unique<TavikPanel>(title, symbol, nullptr, body);
    }
    ~PanelBench()
    {
        frame.reset();
        today.reset();
        if (!Settle::pushes({&backend, &fakeAI}))
            qWarning("pushes still under way");
        AiTest::setKey({});
    }

    void commit()
    {
        save();
        today->flush();
    }
    // A task created `minute` minutes after 07:00, open or completed today.
    std::shared_ptr<TaskModel> taskAt(const QString& title, int minute, bool completed = false)
    {
        auto t = task(title, at(14, 7).addSecs(60 * minute));
        if (completed) {
            t->setIsCompleted(true);
            t->setCompletedAt(at(14, 14));
        }
        return t;
    }
    // The representatives' titles, row by row.
    QStringList rowTitles() const
    {
        QStringList out;
        for (auto* row : panel->groupRows())
            out << row->group().representative->title();
        return out;
    }
    void show()
    {
        frame->resize(560, 900);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }
};

// "<prefix><from>" down to "<prefix><to>".
inline QStringList countingDown(const QString& prefix, int from, int to)
{
    QStringList out;
    for (int i = from; i >= to; --i)
        out << prefix + QString::number(i);
    return out;
}

// A drag of the text `id` entering `target`, then (when `drop`) dropped on
// it: whether the last event was accepted.
inline bool dragOnto(QWidget* target, const QUuid& id, bool drop)
{
    QMimeData mime;
    mime.setText(UuidText::format(id));
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    if (!drop)
        return enter.isAccepted();
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

} // namespace TodayPanelTest
