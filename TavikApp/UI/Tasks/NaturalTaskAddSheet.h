#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

class AppState;
class QPlainTextEdit;
class TavikLabel;
class TavikPillButton;
class TavikSpinner;

// The quick add: a window-modal sheet in which a sentence or a pasted text
// becomes one task through the central state (shaped by the AI when a key
// is set). On success it calls `onCreated` with the new id and closes; on
// failure it keeps the text and says so. Closing it while its call runs
// stops nothing: the call still ends with `onCreated`, and touches no
// other sheet. It deletes itself when closed.
class NaturalTaskAddSheet : public QDialog
{
    Q_OBJECT

public:
    using OnCreated = std::function<void(const QUuid&)>;

    static constexpr int minWidth = 440;
    static constexpr int idealWidth = 540;
    static constexpr int maxWidth = 680;
    static constexpr int minHeight = 360;
    static inline const QString failureText = QStringLiteral("작업을 만들 수 없습니다.");

    NaturalTaskAddSheet(AppState& state, QWidget* parent, OnCreated onCreated = {});
    // A new sheet over `window`, shown.
    static NaturalTaskAddSheet* present(AppState& state, QWidget* window, OnCreated onCreated = {});

    QString taskText() const;
    void setTaskText(const QString& text);
    // Without the white space and line breaks at either end.
    QString trimmedText() const;
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool isCreating() const { return m_creating; }

    QPlainTextEdit* editor() const { return m_editor; }
    TavikLabel* hintLabel() const { return m_hint; }
    TavikLabel* errorLabel() const { return m_error; }
    TavikPillButton* cancelButton() const { return m_cancel; }
    TavikPillButton* createButton() const { return m_create; }
    // Stands in for the create button's label while the AI works.
    TavikSpinner* createSpinner() const { return m_spinner; }

    // The create button's work: one call of the central state.
    QCoro::Task<void> createTask();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void setErrorText(std::optional<QString> text);
    void styleEditor();

    QPointer<AppState> m_state;
    OnCreated m_onCreated;
    std::optional<QString> m_errorText;
    bool m_creating = false;
    QPlainTextEdit* m_editor;
    TavikLabel* m_error;
    TavikLabel* m_hint;
    TavikPillButton* m_cancel;
    TavikPillButton* m_create;
    TavikSpinner* m_spinner;
};
