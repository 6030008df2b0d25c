#pragma once

#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/State/Memo/MemoEditState.h"

#include <QDateTime>
#include <QDialog>
#include <memory>

class ApiService;
class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class RecordContext;
class TavikLabel;
class TavikPillButton;

// The window-modal memo editor, for a new memo (no memo) or a stored one.
// It keeps its own dates and takes a picker's value only when the user
// changed it, so a stored target with seconds survives an edit that left it
// alone. "저장" (and Ctrl+Return) stores, then pushes, also when the store
// refused the save: the sheet then stays open with the error, and "닫기"
// leaves the change pending for the next save. Closes with accept() after a
// save, reject() otherwise.
class MemoEditorSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 540;

    // `memo` null: a new memo. `context` and `api` must outlive the sheet.
    MemoEditorSheet(RecordContext& context, std::shared_ptr<MemoModel> memo, ApiService& api,
                    QWidget* parent = nullptr);

    QLineEdit* titleEdit() const { return m_title; }
    QPlainTextEdit* bodyEdit() const { return m_body; }
    QDateEdit* datePicker() const { return m_datePicker; }
    QDateTimeEdit* targetPicker() const { return m_targetPicker; }
    QCheckBox* targetSwitch() const { return m_targetSwitch; }
    TavikPillButton* stampButton() const { return m_stamp; }
    TavikPillButton* saveButton() const { return m_save; }
    TavikPillButton* closeButton() const { return m_close; }
    TavikLabel* errorLabel() const { return m_error; }
    QDateTime memoDate() const { return m_memoDate; }
    QDateTime targetDate() const { return m_targetDate; }

    // False when the store refused it (the sheet stays open).
    bool save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void showValues();

    std::shared_ptr<MemoModel> m_memo;
    MemoEditState m_edit;
    bool m_loaded = false; // the memo's values are in the fields
    QDateTime m_memoDate;
    QDateTime m_targetDate;
    bool m_showing = false; // the pickers are being set by the sheet, not the user
    QLineEdit* m_title;
    QPlainTextEdit* m_body;
    QDateEdit* m_datePicker;
    QDateTimeEdit* m_targetPicker;
    QCheckBox* m_targetSwitch;
    TavikLabel* m_hint;
    TavikLabel* m_error;
    TavikPillButton* m_stamp;
    TavikPillButton* m_save;
    TavikPillButton* m_close;
};
