#include "DoneRow.h"

#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Tasks/TaskOperations.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/UrlText.h"
#include "TavikAppCore/Services/ReportBuilder.h"


using namespace Qt::StringLiterals;

namespace {

// Only a web address with a host goes to the desktop's opener.
std::optional<QUrl> openable(const std::optional<TodayData::TaskSourceLink>& source)
{
    if (!source)
        return std::nullopt;
    return webUrlFromText(source->url.toString(QUrl::FullyEncoded));
}

} // namespace

DoneRow::DoneRow(TaskOperations& ops, std::shared_ptr<TaskModel> task, double tracked,
                 std::optional<TodayData::TaskSourceLink> source, QWidget* parent)
    : TodayTaskRow(Style::done, ops, std::move(task), tracked, parent)
    , m_sourceLink(std::move(source))
{
    setObjectName(u"DoneRow"_s);
    dueLabel()->hide();
    autoMark()->hide();
    connect(&ops.state().intake(), &EventIntakeController::activeTaskIdChanged, this, &DoneRow::refresh);
    refresh();
}

void DoneRow::setInputs(std::shared_ptr<TaskModel> task, double tracked,
                        std::optional<TodayData::TaskSourceLink> source)
{
    setTaskAndTracked(std::move(task), tracked);
    m_sourceLink = std::move(source);
    refresh();
}

bool DoneRow::isActive() const
{
    const auto active = operations().state().intake().activeTaskId();
    return task() && active && *active == task()->id();
}

void DoneRow::refresh()
{
    TodayTaskRow::refresh();
    if (!task())
        return;
    const bool completed = task()->isCompleted();
    const QString help = completed ? u"완료 취소"_s : u"완료"_s;
    completionButton()->setSystemImage(completed ? u"checkmark.circle.fill"_s : u"circle"_s);
    completionButton()->setTint(completed ? Theme::success : Theme::textMuted);
    completionButton()->setToolTip(help);
    completionButton()->setAccessibleName(help);
    title()->setStruck(completed);
    title()->setColor(completed ? Theme::textMuted : Theme::text);
    metaLine()->setVisible(!commentCount()->isHidden());
    trackedText()->setVisible(tracked() > 0);
    trackedText()->setText(ReportBuilder::format(tracked()));
    sourceButton()->setVisible(openable(m_sourceLink).has_value());
    if (m_sourceLink) {
        sourceButton()->setSystemImage(m_sourceLink->systemImage());
        sourceButton()->setToolTip(m_sourceLink->helpText());
        sourceButton()->setAccessibleName(m_sourceLink->helpText());
    }
    setTrackLook(!completed || isActive());
}

void DoneRow::complete()
{
    // Completing the active task stops it first; reopening starts nothing.
    operations().toggleCompletion(task());
}

void DoneRow::openSource()
{
    if (const auto url = openable(m_sourceLink))
        DesktopOpener::open(*url);
}
