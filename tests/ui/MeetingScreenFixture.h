// What the meetings screen's tests and the meeting detail sheet's share: a
// real store file with the real central state and the fake AI (MeetingBench),
// stored records, the screen, and a sheet shown for one record.
#pragma once

#include "support/LogLines.h"
#include "support/MeetingBench.h"

#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/MeetingRecorder/MeetingDetailSheet.h"
#include "TavikApp/UI/MeetingRecorder/MeetingTexts.h"
#include "TavikApp/UI/MeetingRecorder/MeetingsView.h"
#include "TavikApp/UI/MeetingRecorder/RecorderWidgets.h"
#include "TavikApp/UI/MeetingRecorder/RecordingRow.h"
#include "TavikApp/Utils/ChildProcess.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace MeetingScreens {

inline const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

inline QStringList pickerEntries(const QComboBox* picker)
{
    QStringList out;
    const auto* model = qobject_cast<const QStandardItemModel*>(picker->model());
    for (int i = 0; i < picker->count(); ++i) {
        const bool separator = model->item(i)->data(Qt::AccessibleDescriptionRole).toString() == u"separator"_s;
        out.append(separator ? u"—"_s : picker->itemText(i));
    }
    return out;
}

inline QString visibleControls(const MeetingsView& view)
{
    QStringList shown;
    const QList<std::pair<QString, QWidget*>> all = {{u"idle"_s, view.idleControls()},
                                                     {u"recording"_s, view.recordingControls()},
                                                     {u"processing"_s, view.processingControls()},
                                                     {u"done"_s, view.doneControls()},
                                                     {u"failed"_s, view.failedControls()}};
    for (const auto& [name, widget] : all)
        if (widget->isVisibleTo(const_cast<MeetingsView*>(&view)))
            shown.append(name);
    return shown.join(u',');
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

inline QPushButton* boxButton(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

} // namespace MeetingScreens

// Each test class derives from it beside QObject; their slots call these.
class MeetingScreenFixture
{
protected:
    using Target = MeetingDeletionTarget;

    void startSuite()
    {
        m_logIntake = MeetingBench::refusingLogIntake();
        QApplication::setStyle(u"Fusion"_s);
    }
    void startTest()
    {
        m_bench = std::make_unique<MeetingBench>(MeetingScreens::kNow);
        TranscriptionPreferences::setOnDeviceOnly(true);
    }
    void endTest() { m_bench.reset(); }

    std::shared_ptr<MeetingRecordingModel> stored(const std::optional<QString>& title,
                                                  const std::optional<QString>& transcript,
                                                  const std::optional<QString>& minutes, bool withTask, bool withAudio,
                                                  const QDateTime& start = MeetingScreens::kNow.addSecs(-600),
                                                  double seconds = 61);
    std::unique_ptr<MeetingDetailSheet> sheetFor(const std::shared_ptr<MeetingRecordingModel>& record,
                                                 MeetingDetailSheet::Remover remover = {});
    std::unique_ptr<MeetingsView> screen();
    QString sql(const QString& query) const { return m_bench->sql(query); }
    static void confirm(MeetingDetailSheet& sheet, Target target);

    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<MeetingBench> m_bench;
};

inline std::shared_ptr<MeetingRecordingModel> MeetingScreenFixture::stored(const std::optional<QString>& title,
                                                                           const std::optional<QString>& transcript,
                                                                           const std::optional<QString>& minutes,
                                                                           bool withTask, bool withAudio,
                                                                           const QDateTime& start, double seconds)
{
    QString audio;
    if (withAudio) {
        audio = SupportFolder::subfolder(u"recordings"_s) + u'/' + UuidText::format(QUuid::createUuid()) + u".m4a"_s;
        QFile f(audio);
        [&] { QVERIFY(f.open(QIODevice::WriteOnly) && f.write("m4a") == 3); }();
    }
    auto record = MeetingRecordingModel::make(audio, seconds, start, start.addSecs(qint64(seconds)), title);
    record->setTranscript(transcript);
    record->setMinutes(minutes);
    m_bench->window->insert(record);
    if (withTask) {
        auto task = TaskModel::make(u"회의: 옛 제목"_s, u"옛 메모"_s, true);
        m_bench->window->insert(task);
        record->setLinkedTaskId(task->id());
    }
    [&] { QVERIFY(m_bench->window->save()); }();
    return record;
}

inline std::unique_ptr<MeetingDetailSheet> MeetingScreenFixture::sheetFor(
    const std::shared_ptr<MeetingRecordingModel>& record, MeetingDetailSheet::Remover remover)
{
    auto sheet =
        std::make_unique<MeetingDetailSheet>(*m_bench->state, *m_bench->window, record, nullptr, std::move(remover));
    sheet->show();
    return sheet;
}

inline std::unique_ptr<MeetingsView> MeetingScreenFixture::screen()
{
    auto view = std::make_unique<MeetingsView>(*m_bench->state, *m_bench->window, m_bench->calendar.get());
    view->resize(900, 900);
    view->show();
    return view;
}

inline void MeetingScreenFixture::confirm(MeetingDetailSheet& sheet, Target target)
{
    sheet.requestDeletion(target);
    QMessageBox* box = sheet.confirmation();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), MeetingDeletionTargets::title(target));
    QCOMPARE(box->text(), MeetingDeletionTargets::message(target));
    QCOMPARE(sheet.pendingDeletion(), target);
    QPushButton* button = MeetingScreens::boxButton(box, MeetingDeletionTargets::confirmTitle(target));
    QVERIFY(button);
    button->click();
    QVERIFY(!sheet.pendingDeletion());
}
