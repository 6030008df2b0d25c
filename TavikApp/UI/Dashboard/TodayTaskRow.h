#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Tasks/TaskCommentsPopover.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

class QHBoxLayout;
class TaskModel;
class TaskOperations;
class TavikIconButton;
class TavikLabel;
class TavikSymbolView;
struct StoreChange;

// What the dashboard's to-do and done rows share: one line of a task with
// its completion button, a text block whose tap opens the task, and the
// source, comments, delete and track buttons. Every change goes through
// the screen's TaskOperations (save, then push or remote deletion). The row
// redraws when its task's fields or comments change and takes new inputs
// in place.
class TodayTaskRow : public QWidget
{
    Q_OBJECT

public:
    // The title, drawn as plain text on at most `maxLines` lines, the last
    // one cut with "…".
    class Title : public QWidget
    {
    public:
        static constexpr int maxLines = 2;
        explicit Title(QWidget* parent = nullptr);
        QString text() const { return m_text; }
        void setText(const QString& text);
        AdaptiveColor color() const { return m_color; }
        void setColor(const AdaptiveColor& color);
        bool struck() const { return font().strikeOut(); }
        void setStruck(bool struck);
        // The lines as drawn at `width` (a cut line ends in "…").
        QStringList lines(int width) const;

        bool hasHeightForWidth() const override { return true; }
        int heightForWidth(int width) const override;
        QSize sizeHint() const override;
        QSize minimumSizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QString m_text;
        AdaptiveColor m_color;
        // The lines of the last width asked for, until the text or the font changes.
        struct Lines
        {
            QString text;
            QFont font;
            int width;
            QStringList lines;
        };
        mutable std::optional<Lines> m_lines;
    };

    ~TodayTaskRow() override;

    const std::shared_ptr<TaskModel>& task() const { return m_task; }
    QUuid taskId() const;
    double tracked() const { return m_tracked; }
    virtual bool isActive() const = 0;
    TaskOperations& operations() const { return m_ops; }

    TavikIconButton* completionButton() const { return m_complete; }
    QWidget* textBlock() const { return m_textBlock; }
    Title* title() const { return m_title; }
    TavikSymbolView* autoMark() const { return m_autoMark; }
    QWidget* metaLine() const { return m_meta; }
    // "⏱ 5m" in the meta line (to-do) or "5m" after the spacer (done).
    TavikLabel* trackedText() const { return m_trackedText; }
    QWidget* dueLabel() const { return m_due; }
    TavikLabel* dueLabelText() const { return m_dueText; }
    QWidget* commentCount() const { return m_count; }
    TavikLabel* commentCountText() const { return m_countText; }
    TavikIconButton* sourceButton() const { return m_source; }
    TavikIconButton* commentsButton() const { return m_comments; }
    TavikIconButton* deleteButton() const { return m_delete; }
    TavikIconButton* trackButton() const { return m_track; }
    // The comments popover while it is shown.
    TaskCommentsPopover* commentsPopover() const { return m_popover; }
    bool showComments() const { return m_popover != nullptr; }

Q_SIGNALS:
    // The text block was tapped.
    void openRequested(const QUuid& taskId);

protected:
    enum class Style { todo, done };
    TodayTaskRow(Style style, TaskOperations& ops, std::shared_ptr<TaskModel> task, double tracked, QWidget* parent);

    void setTaskAndTracked(std::shared_ptr<TaskModel> task, double tracked);
    // Draws every part from the task and the inputs.
    virtual void refresh();
    virtual void complete() = 0;
    virtual void openSource() = 0;
    void deleteTask();
    void toggleTracking();
    void setTrackLook(bool enabled);
    bool live() const;

private:
    void onStoreChanged(const StoreChange& change);
    void showCommentsPopover();

    Style m_style;
    TaskOperations& m_ops;
    std::shared_ptr<TaskModel> m_task;
    double m_tracked = 0;
    TavikIconButton* m_complete;
    QWidget* m_textBlock;
    TavikSymbolView* m_autoMark;
    Title* m_title;
    QWidget* m_meta;
    TavikLabel* m_trackedText;
    QWidget* m_due;
    TavikLabel* m_dueText;
    QWidget* m_count;
    TavikLabel* m_countText;
    TavikIconButton* m_source;
    TavikIconButton* m_comments;
    TavikIconButton* m_delete;
    TavikIconButton* m_track;
    QPointer<TaskCommentsPopover> m_popover;
};
