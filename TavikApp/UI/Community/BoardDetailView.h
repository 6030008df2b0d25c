#pragma once

#include "TavikApp/State/Board/BoardSheetStates.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class TavikIconButton;
class TavikLabel;
class TavikPanel;
class TavikPillButton;

// One board post in a window-modal sheet: header, body (or the owner's
// edit form), comments and the error line. Deletes itself when closed; its
// state outlives it while an operation runs.
class BoardDetailView : public QDialog
{
    Q_OBJECT

public:
    BoardDetailView(std::shared_ptr<BoardDetailState> state, QWidget* parent);

    const std::shared_ptr<BoardDetailState>& state() const { return m_state; }
    TavikIconButton* closeButton() const { return m_close; }
    TavikPillButton* editButton() const { return m_edit; }
    TavikPillButton* deleteButton() const { return m_delete; }
    QLineEdit* editTitleField() const { return m_editTitle; }
    QPlainTextEdit* editBodyEditor() const { return m_editBody; }
    TavikPillButton* cancelEditButton() const { return m_cancelEdit; }
    TavikPillButton* saveButton() const { return m_save; }
    QLineEdit* commentField() const { return m_commentField; }
    TavikIconButton* commentSendButton() const { return m_commentSend; }
    // The delete buttons of the comments on show, in list order (null where the comment is not the user's).
    QList<TavikIconButton*> commentDeleteButtons() const { return m_commentDeletes; }
    TavikLabel* errorLabel() const { return m_error; }

private:
    void refresh();
    void rebuildComments();

    std::shared_ptr<BoardDetailState> m_state;
    TavikLabel* m_titleLabel;
    TavikIconButton* m_close;
    QWidget* m_ownerRow;
    TavikPillButton* m_edit;
    TavikPillButton* m_delete;
    TavikPanel* m_bodyPanel;
    TavikLabel* m_body;
    TavikPanel* m_editPanel;
    QLineEdit* m_editTitle;
    QPlainTextEdit* m_editBody;
    TavikPillButton* m_cancelEdit;
    TavikPillButton* m_save;
    TavikPanel* m_commentsPanel;
    QVBoxLayout* m_commentRows;
    QList<QWidget*> m_commentWidgets;
    QList<TavikIconButton*> m_commentDeletes;
    QList<Api::BoardComment> m_shownComments;
    bool m_commentsShown = false;
    QLineEdit* m_commentField;
    TavikIconButton* m_commentSend;
    TavikLabel* m_error;
};
