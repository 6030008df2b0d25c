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
// The "온디바이스만" checkbox at the stored value, storing the user's clicks.
QCheckBox* onDeviceBox(const QString& toolTip);

} // namespace MeetingWidgets
