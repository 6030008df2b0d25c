#pragma once

// The task list over the task screens' fixture: sessions to seed, the
// screen itself, and rows read back as text.
#include "TaskScreenFixture.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/UI/Tasks/TaskListModel.h"
#include "TavikApp/UI/Tasks/TaskListView.h"

#include <QMessageBox>

namespace TaskListTest {

using namespace Qt::StringLiterals;
using TaskScreenTest::seoul;

inline std::shared_ptr<ActivitySessionModel> session(std::optional<QUuid> taskId, const QDateTime& start,
                                                     double seconds, std::optional<QString> domain = u"a.com"_s,
                                                     bool filtered = false)
{
    ActivitySession s;
    s.appName = u"Browser"_s;
    s.domain = std::move(domain);
    s.startTime = start;
    s.endTime = start.addSecs(qint64(seconds));
    s.duration = seconds;
    s.isFiltered = filtered;
    s.taskId = taskId;
    return ActivitySessionModel::make(s);
}

// "kind|title|count" per row; the task's title for task rows.
inline QStringList rowTexts(const TaskListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const TaskListModel::Row& r = model.row(i);
        switch (r.kind) {
        case TaskListModel::Kind::sectionHeader: out.append(u"S|"_s + r.title + u'|' + QString::number(r.count)); break;
        case TaskListModel::Kind::groupHeader: out.append(u"G|"_s + r.title + u'|' + QString::number(r.count)); break;
        case TaskListModel::Kind::empty: out.append(u"E|"_s + r.title); break;
        case TaskListModel::Kind::task: out.append(u"T|"_s + model.data(model.index(i)).toString()); break;
        }
    }
    return out;
}

struct Screen
{
    TaskScreenTest::Fixture& f;
    std::unique_ptr<TaskListView> view;

    explicit Screen(TaskScreenTest::Fixture& fixture, bool shown = true) : f(fixture)
    {
        view = std::make_unique<TaskListView>(f.state, f.context(), &f.api);
        view->resize(1200, 800);
        if (shown) {
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        }
    }
    ~Screen()
    {
        if (auto* box = view->operations().deletionDialog())
            box->reject();
        view.reset();
    }
    TaskListModel& model() const { return view->model(); }
    // The derivation the model queued for itself has run.
    void settle() const { QCoreApplication::sendPostedEvents(&model(), QEvent::MetaCall); }
};

} // namespace TaskListTest
