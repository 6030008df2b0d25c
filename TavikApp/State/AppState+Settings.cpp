#include "AppState.h"
#include "EventIntakeController.h"
#include "HourMinute.h"

#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/RetentionSweeper.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikAppCore/Services/WorkDay.h"

using namespace Qt::StringLiterals;

void AppState::setSettings(const AppSettings& settings)
{
    const AppSettings previous = std::exchange(m_settings, settings);
    m_intake->applySettings(previous);
    Q_EMIT settingsChanged();
}

std::shared_ptr<SettingsModel> AppState::currentSettingsModel(RecordContext& context)
{
    // Made and stored at once when missing (a failed save is ignored).
    std::shared_ptr<SettingsModel> record = SettingsModel::loadOrCreate(context);
    const QString normalized = ReportTemplateDefaults::normalized(record->reportTemplate());
    if (normalized != record->reportTemplate()) {
        record->setReportTemplate(normalized);
        context.save();
    }
    return record;
}

void AppState::syncSettings(const SettingsModel& record)
{
    setSettings(record.toCore());
    applyWorkDayConfiguration(record.workDayStartTime(), record.workDayEndTime());
}

void AppState::applyWorkDayConfiguration(const QString& startTime, const QString& endTime)
{
    // Each bound falls back to 06:00 on its own.
    const std::pair<int, int> fallback{6, 0};
    const auto [startHour, startMinute] = parseHourMinute(startTime).value_or(fallback);
    const auto [endHour, endMinute] = parseHourMinute(endTime).value_or(fallback);
    WorkDay::configure(startHour, startMinute, endHour, endMinute);
}

qint64 AppState::runRetentionSweep(const QDateTime& now)
{
    if (!m_context)
        return 0;
    const std::shared_ptr<SettingsModel> record = currentSettingsModel(*m_context);
    syncSettings(*record);
    const qint64 deleted = RetentionSweeper::purge(*m_context, record->retentionDays(), now);
    if (deleted > 0)
        VQLog::write(u"retention sweep deleted "_s + QString::number(deleted) + u" rows"_s);
    return deleted;
}
