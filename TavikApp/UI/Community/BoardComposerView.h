#pragma once

#include "TavikApp/State/Board/BoardSheetStates.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class TavikPillButton;

// The new-post sheet: title, body, "취소" and "등록". A window-modal dialog
// that deletes itself when closed; its state outlives it while a submission runs.
class BoardComposerView : public QDialog
{
    Q_OBJECT

public:
    BoardComposerView(BoardComposerState::Submit onSubmit, QWidget* parent);

    const std::shared_ptr<BoardComposerState>& state() const { return m_state; }
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* bodyEditor() const { return m_body; }
    TavikPillButton* cancelButton() const { return m_cancel; }
    TavikPillButton* submitButton() const { return m_submit; }

private:
    void refresh();

    std::shared_ptr<BoardComposerState> m_state;
    QLineEdit* m_title;
    QPlainTextEdit* m_body;
    TavikPillButton* m_cancel;
    TavikPillButton* m_submit;
};
