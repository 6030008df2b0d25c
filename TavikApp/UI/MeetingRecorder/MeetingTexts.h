#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

class MeetingRecordingModel;

// Texts the meeting screens share: durations, times and titles.
namespace MeetingTexts {

// Whole seconds, truncated toward zero; non-finite and negative values give
// 0, values beyond the integer range its greatest.
qint64 wholeSeconds(double seconds);
// "45초", "2분 5초"; minutes are not capped and there are no hours.
QString minutesAndSeconds(double seconds);
// "%02d:%02d:%02d" of hours, minutes and seconds; hours take what they need.
QString hoursMinutesSeconds(double seconds);
// The record's length: durationSeconds when above 0, else end minus start,
// 0 when that is negative.
double effectiveDuration(const MeetingRecordingModel& recording);
// "M월 d일 HH:mm" and "HH:mm" in local time.
QString dayAndTime(const QDateTime& moment);
QString clockTime(const QDateTime& moment);
// The history row's title: the calendar title, else "회의 " and dayAndTime.
QString rowTitle(const MeetingRecordingModel& recording);

} // namespace MeetingTexts
