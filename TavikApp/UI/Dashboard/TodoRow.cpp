#include "TodoRow.h"

#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Tasks/TaskOperations.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/UrlText.h"
#include "TavikAppCore/Services/ReportBuilder.h"


using namespace Qt::StringLiterals;

TodoRow::TodoRow(TaskOperations& ops, std::shared_ptr<TaskModel> task, double tracked, bool isAuto,
                 std::optional<QString> chatUrl, bool isActive, QWidget* parent)
    : TodayTaskRow(Style::todo, ops, std::move(task), tracked, parent)
    , m_isAuto(isAuto)
    , m_chatUrl(std::move(chatUrl))
    , m_isActive(isActive)
{
    setObjectName(u"TodoRow"_s);
    completionButton()->setToolTip(u"완료 처리"_s);
    completionButton()->setAccessibleName(u"완료 처리"_s);
    sourceButton()->setToolTip(u"Chrome에서 채팅 열기"_s);
    sourceButton()->setAccessibleName(u"Chrome에서 채팅 열기"_s);
    refresh();
}

void TodoRow::setInputs(std::shared_ptr<TaskModel> task, double tracked, bool isAuto, std::optional<QString> chatUrl,
                        bool isActive)
{
    setTaskAndTracked(std::move(task), tracked);
    m_isAuto = isAuto;
    m_chatUrl = std::move(chatUrl);
    m_isActive = isActive;
    refresh();
}

std::optional<QString> TodoRow::dueText() const
{
    if (!task() || !task()->dueDate())
        return std::nullopt;
    return LocaleFormat::abbreviatedDate(*task()->dueDate());
}

void TodoRow::refresh()
{
    TodayTaskRow::refresh();
    if (!task())
        return;
    autoMark()->setVisible(m_isAuto);
    trackedText()->setVisible(tracked() > 0);
    trackedText()->setText(u"⏱ "_s + ReportBuilder::format(tracked()));
    const auto due = dueText();
    dueLabel()->setVisible(due.has_value());
    dueLabelText()->setText(due.value_or(QString()));
    sourceButton()->setVisible(webUrlFromText(m_chatUrl).has_value());
}

void TodoRow::complete()
{
    // The to-do row only completes; a completed task is reopened from the done row.
    operations().complete(task(), m_isActive);
}

void TodoRow::openSource()
{
    if (const auto url = webUrlFromText(m_chatUrl))
        DesktopOpener::open(*url);
}
