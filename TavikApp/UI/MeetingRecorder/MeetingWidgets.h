#pragma once

#include "TavikApp/UI/Components/Theme.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QVBoxLayout;
class QWidget;
class TavikPillButton;

// Small pieces the meeting screens build alike.
namespace MeetingWidgets {

// A column without margins on `owner`.
QVBoxLayout* columnOf(QWidget* owner, qreal spacing);
// A pill button with an optional symbol that is never a dialog's default.
TavikPillButton* pill(const QString& text, Theme::Tone tone, const QString& symbol = {});
// A caption led by its symbol, muted.
QWidget* symbolLabel(const QString& symbol, const QString& text);
// The transcription language picker, 140 wide, at the stored language; the
// user's choice is stored at once, nothing else is.
QComboBox* languagePicker();
// What the "온디바이스만" switch does here: this desktop has no platform
// recogniser, so only a local Whisper engine transcribes.
inline const QString onDeviceHelp = QStringLiteral(
    "켜면 기본 음성 인식기가 온라인 인식기로 넘어가지 않습니다. 이 시스템에는 기본 음성 인식기가 없어, 전사는 "
    "설치된 AI 엔진(Whisper)이 이 컴퓨터에서 합니다.");
// The "온디바이스만" checkbox at the stored value with `onDeviceHelp`,
// storing the user's clicks.
QCheckBox* onDeviceBox();

} // namespace MeetingWidgets
