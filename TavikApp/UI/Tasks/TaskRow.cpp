#include "TaskRow.h"

#include "TaskListModel.h"
#include "TaskOperations.h"
#include "TavikApp/State/Tasks/TaskSelection.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Tasks/TaskCommentsPopover.h"
#include "TavikApp/UI/Components/TavikAssetImage.h"
#include "TavikApp/UI/Components/TavikIllustration.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/OutsideText.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

using Kind = TaskListModel::Kind;
using Group = TaskSections::Group;

bool isHorizontalBlank(QChar c)
{
    return c == u' ' || c == u'\t' || (c.isSpace() && c != u'\n' && c != u'\r' && c != u'\f' && c != u'\v'
                                       && c != QChar(0x2028) && c != QChar(0x2029) && c != QChar(0x85));
}

void paintCapsule(QPainter& p, const QRectF& rect, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// A capsule with `text` at `right` (its right edge), centred on `midY`; its rect.
QRectF paintBadge(QPainter& p, qreal right, qreal midY, const QString& text, const QFont& font, const QColor& tint)
{
    const QFontMetricsF fm(font);
    const qreal w = fm.horizontalAdvance(text) + 16;
    const qreal h = fm.height() + 4;
    const QRectF r(right - w, midY - h / 2, w, h);
    paintCapsule(p, r, withAlpha(tint, 0.22));
    p.setFont(font);
    p.setPen(Theme::text.current());
    p.drawText(r, Qt::AlignCenter, text);
    return r;
}

QFont weighted(QFont f, QFont::Weight w)
{
    f.setWeight(w);
    return f;
}

} // namespace

bool TaskRow::Item::isButton() const
{
    return element != Element::title && element != Element::meta && element != Element::priority
           && element != Element::time;
}

double TaskRow::trackedSeconds(const TaskModel& task, const QList<std::shared_ptr<ActivitySessionModel>>& sessions)
{
    QList<std::shared_ptr<ActivitySessionModel>> own;
    for (const auto& s : sessions)
        if (const auto id = s->taskId(); id && *id == task.id())
            own.append(s);
    return ActivitySessionModel::mergedSeconds(own);
}

std::optional<QUrl> TaskRow::sourceURL(const std::optional<QString>& notes)
{
    if (!notes)
        return std::nullopt;
    static const QString scheme = u"https://"_s;
    for (QStringView line : QStringView(*notes).split(u'\n')) {
        while (!line.isEmpty() && isHorizontalBlank(line.front()))
            line = line.mid(1);
        const qsizetype at = line.indexOf(scheme);
        if (at < 0)
            continue;
        QStringView candidate = line.mid(at);
        qsizetype end = 0;
        while (end < candidate.size() && !candidate.at(end).isSpace())
            ++end;
        candidate = candidate.first(end);
        const QUrl url(candidate.toString(), QUrl::StrictMode);
        // A link needs a host: "https://" alone opens nothing.
        if (url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty())
            return url;
    }
    return std::nullopt;
}

bool TaskRow::isLater(const TaskModel& task, const QDateTime& todayEnd)
{
    if (task.planningBucket() == TaskPlanningBucket::someday)
        return true;
    const auto due = task.dueDate();
    return due && *due >= todayEnd;
}

QList<TaskRow::Item> TaskRow::layout(const QRectF& rect, const TaskModel& task, const Facts& facts)
{
    QList<Item> items;
    const qreal gap = Theme::Space::md;
    const bool done = task.isCompleted();
    const QFontMetricsF caption(Theme::caption());
    const qreal lineH = QFontMetricsF(Theme::body()).height();
    const qreal metaH = caption.height();

    // The meta line's and the time's texts, and what they need across.
    QString metaSymbol, metaText;
    if (const auto due = task.dueDate()) {
        metaSymbol = u"calendar"_s;
        metaText = LocaleFormat::abbreviatedDate(*due);
    } else if (task.planningBucket() == TaskPlanningBucket::someday) {
        metaSymbol = u"tray"_s;
        metaText = u"언젠가"_s;
    }
    const QString priority = task.priority() != VQTask::Priority::none ? label(task.priority()) : QString();
    const qreal metaWidth = metaText.isEmpty() ? 0 : metaH + Theme::Space::xs + caption.horizontalAdvance(metaText) + 1;
    const qreal badgeWidth = priority.isEmpty() ? 0 : caption.horizontalAdvance(priority) + 16;
    const qreal metaLine = metaWidth + badgeWidth + (metaWidth > 0 && badgeWidth > 0 ? Theme::Space::md : 0);
    QString time = ReportBuilder::format(facts.trackedSeconds);
    if (const auto estimate = task.estimatedDuration())
        time += u" / "_s + ReportBuilder::format(*estimate);
    const qreal timeWidth = caption.horizontalAdvance(time) + caption.height() + Theme::Space::xs;

    // Trailing buttons, from the right edge inwards; their line is set below.
    QList<Item> trailing;
    qreal right = rect.right() - Theme::Space::sm;
    const auto addRight = [&](Element e, const QString& symbol, const AdaptiveColor& tint, const QString& label) {
        right -= buttonSize;
        trailing.prepend({e, QRectF(right, 0, buttonSize, buttonSize), symbol, tint, label, label});
        right -= Theme::Space::xxs;
    };
    if (facts.active)
        addRight(Element::tracking, u"stop.circle.fill"_s, Theme::danger, u"태스크 추적 중지"_s);
    else
        addRight(Element::tracking, u"play.circle"_s, Theme::link, u"태스크 추적 시작"_s);
    addRight(Element::remove, u"trash"_s, Theme::danger, u"삭제"_s);
    const bool hasComments = !task.comments().isEmpty();
    addRight(Element::comments, hasComments ? u"text.bubble.fill"_s : u"text.bubble"_s,
             hasComments ? Theme::lagoon : Theme::textMuted, u"코멘트"_s);
    if (sourceURL(task.notes()))
        addRight(Element::link, u"arrow.up.right.square"_s, Theme::link, u"출처 열기"_s);
    if (!done) {
        if (isLater(task, facts.todayEnd))
            addRight(Element::move, u"sun.max"_s, Theme::honey, u"오늘 할 일로 이동"_s);
        else
            addRight(Element::move, u"tray"_s, Theme::lagoon, u"언젠가 할 일로 이동"_s);
    }
    // Where the time ends when it stands beside the texts.
    const qreal timeRight = trailing.first().rect.left() - Theme::Space::xxs - gap;

    const qreal left = rect.left() + Theme::Space::sm + buttonSize + gap;
    // One line, as wide rows show it: the time between the texts and the
    // buttons. Where the meta line would not fit whole beside the time, the
    // buttons go up to the title's line and the meta line takes the width
    // beneath them, the time at its end.
    const bool stacked = left + metaLine > timeRight - timeWidth - gap;
    const qreal stackTop = rect.top() + (rect.height() - (buttonSize + Theme::Space::xxs + metaH)) / 2;
    const qreal lineY = stacked ? stackTop + buttonSize / 2 : rect.center().y();
    for (Item& b : trailing)
        b.rect.moveTop(lineY - buttonSize / 2);
    items.append({Element::completion,
                  QRectF(rect.left() + Theme::Space::sm, lineY - buttonSize / 2, buttonSize, buttonSize),
                  done ? u"checkmark.circle.fill"_s : u"circle"_s,
                  done ? Theme::success : Theme::textMuted,
                  done ? u"할 일 미완료로 변경"_s : u"할 일 완료로 변경"_s,
                  {}});

    QRectF timeRect, titleRect;
    qreal metaTop = 0, metaRight = 0;
    if (stacked) {
        titleRect = QRectF(left, lineY - lineH / 2, std::max<qreal>(0, timeRight - left), lineH);
        metaTop = stackTop + buttonSize + Theme::Space::xxs;
        const qreal end = rect.right() - Theme::Space::sm;
        timeRect = QRectF(std::max(left, end - timeWidth), metaTop, std::min(timeWidth, end - left), metaH);
        metaRight = timeRect.left() - gap;
    } else {
        timeRect = QRectF(timeRight - timeWidth, rect.top(), timeWidth, rect.height());
        const qreal textWidth = std::max<qreal>(0, timeRect.left() - gap - left);
        const qreal top = lineY - (lineH + Theme::Space::xxs + metaH) / 2;
        titleRect = QRectF(left, top, textWidth, lineH);
        metaTop = top + lineH + Theme::Space::xxs;
        metaRight = left + textWidth;
    }
    items.append(
        {Element::title, titleRect, {}, done ? Theme::textMuted : Theme::text, OutsideText::shown(task.title()), {}});
    // What is left of the meta line: the badge whole first, the date cut.
    qreal x = left;
    if (!metaText.isEmpty()) {
        const qreal room = metaRight - x - (badgeWidth > 0 ? badgeWidth + Theme::Space::md : 0);
        const qreal w = std::max<qreal>(0, std::min(metaWidth, room));
        items.append({Element::meta, QRectF(x, metaTop, w, metaH), metaSymbol, Theme::textMuted, metaText, {}});
        x += w + Theme::Space::md;
    }
    if (!priority.isEmpty())
        items.append({Element::priority,
                      QRectF(x, metaTop, std::min(badgeWidth, std::max<qreal>(0, metaRight - x)), metaH),
                      {},
                      Theme::warning,
                      priority,
                      {}});
    items.append({Element::time, timeRect, u"clock"_s, Theme::textMuted, time, {}});
    items.append(trailing);
    return items;
}

QString TaskRow::accessibleText(const QList<Item>& items)
{
    QStringList labels;
    for (const Item& i : items)
        labels.append(i.label);
    return labels.join(u", "_s);
}

TaskRow::TaskRow(TaskListModel& model, TaskSelection& selection, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_selection(selection)
{
}

TaskRow::Facts TaskRow::factsOf(const TaskModel& task) const
{
    const TaskSections::Snapshot now = TaskSections::Snapshot::take(m_model.snapshot().activeId);
    return {now.activeId && *now.activeId == task.id(), m_model.trackedSeconds(task.id()), now.todayEnd};
}

QList<TaskRow::Item> TaskRow::itemsAt(const QRect& rect, const TaskModel& task) const
{
    return layout(QRectF(rect), task, factsOf(task));
}

void TaskRow::activate(Element element, const std::shared_ptr<TaskModel>& task, QWidget* view,
                       const QRect& buttonRect)
{
    if (!task || task->isDeleted())
        return;
    TaskOperations& ops = m_model.operations();
    switch (element) {
    case Element::completion: ops.toggleCompletion(task); break;
    case Element::move: ops.moveTask(task->id(), !isLater(*task, factsOf(*task).todayEnd)); break;
    case Element::link:
        if (const auto url = sourceURL(task->notes()))
            DesktopOpener::open(*url);
        break;
    case Element::comments: {
        const QRect global(view->mapToGlobal(buttonRect.topLeft()), buttonRect.size());
        TaskCommentsPopover::present(ops, task, global, view);
        break;
    }
    case Element::remove: ops.confirmDeletion(task, view->window(), &m_selection); break;
    case Element::tracking: ops.toggleTracking(*task); break;
    case Element::title:
    case Element::meta:
    case Element::priority:
    case Element::time: break;
    }
}

QSize TaskRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = option.rect.width() > 0 ? option.rect.width() : 320;
    const TaskListModel::Row& r = m_model.row(index.row());
    switch (r.kind) {
    case Kind::task: return {width, taskHeight};
    case Kind::sectionHeader: return {width, sectionHeight};
    case Kind::empty: return {width, emptyHeight};
    case Kind::groupHeader: break;
    }
    // The groups after the first stand a little apart.
    return {width, groupHeight + (r.group == Group::today ? 0 : int(Theme::Space::md))};
}

void TaskRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const TaskListModel::Row& r = m_model.row(index.row());
    const QRectF rect = QRectF(option.rect).adjusted(Theme::Space::xs, 0, -Theme::Space::xs, 0);
    switch (r.kind) {
    case Kind::sectionHeader: {
        const qreal mascot = 28;
        const QRectF box(rect.left(), rect.center().y() - mascot / 2, mascot, mascot);
        TavikAssetImage::paint(p, box,
                               toRaw(r.group == Group::completed ? TavikIllustration::sleeping
                                                                 : TavikIllustration::hangingBranch),
                               mascot);
        const QFont font = weighted(Theme::caption(), QFont::Bold);
        p.setFont(font);
        p.setPen(Theme::text.current());
        const qreal x = box.right() + Theme::Space::sm;
        const qreal w = QFontMetricsF(font).horizontalAdvance(r.title);
        p.drawText(QRectF(x, rect.top(), w + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, r.title);
        const QFont countFont = weighted(Theme::caption(), QFont::DemiBold);
        const QString count = QString::number(r.count);
        const QFontMetricsF fm(countFont);
        const QRectF capsule(x + w + Theme::Space::sm, rect.center().y() - fm.height() / 2 - Theme::Space::xxs,
                             fm.horizontalAdvance(count) + 2 * Theme::Space::sm, fm.height() + 2 * Theme::Space::xxs);
        paintCapsule(p, capsule, withAlpha(Theme::leaf.current(), 0.18));
        p.setFont(countFont);
        p.setPen(Theme::text.current());
        p.drawText(capsule, Qt::AlignCenter, count);
        break;
    }
    case Kind::groupHeader: {
        const QRectF row = rect.adjusted(0, rect.height() - groupHeight, 0, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::surfaceSoft.current());
        p.drawRoundedRect(row, Theme::Radius::control, Theme::Radius::control);
        const AdaptiveColor tint = r.group == Group::today  ? Theme::honey
                                   : r.group == Group::week ? Theme::leafDeep
                                                            : Theme::lagoon;
        const QString symbol = r.group == Group::today  ? u"sun.max.fill"_s
                               : r.group == Group::week ? u"calendar"_s
                                                        : u"calendar.badge.clock"_s;
        const qreal icon = 18;
        TavikSymbols::paint(p, QRectF(row.left() + Theme::Space::sm, row.center().y() - icon / 2, icon, icon), symbol,
                            tint.current());
        p.setFont(weighted(Theme::body(), QFont::DemiBold));
        p.setPen(Theme::text.current());
        p.drawText(row.adjusted(Theme::Space::sm + icon + Theme::Space::md, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   r.title);
        paintBadge(p, row.right() - Theme::Space::sm, row.center().y(), QString::number(r.count) + u"개"_s,
                   Theme::caption(), tint.current());
        break;
    }
    case Kind::empty:
        p.setFont(Theme::caption());
        p.setPen(Theme::textMuted.current());
        p.drawText(rect.adjusted(Theme::Space::md, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, r.title);
        break;
    case Kind::task:
        if (option.state & QStyle::State_Selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(Theme::leaf.current(), 0.28));
            p.drawRoundedRect(rect, Theme::Radius::control, Theme::Radius::control);
        }
        paintTask(p, option, *r.task);
        break;
    }
    p.restore();
}

void TaskRow::paintTask(QPainter& p, const QStyleOptionViewItem& option, const TaskModel& task) const
{
    const QRectF rect = QRectF(option.rect).adjusted(Theme::Space::xs, 0, -Theme::Space::xs, 0);
    for (const Item& item : layout(rect, task, factsOf(task))) {
        const QColor color = item.tint.current();
        switch (item.element) {
        case Element::title: {
            QFont font = weighted(Theme::body(), QFont::Medium);
            font.setStrikeOut(task.isCompleted());
            p.setFont(font);
            p.setPen(color);
            // Plain text, elided: markup in a title shows as typed.
            p.drawText(item.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetricsF(font).elidedText(item.label, Qt::ElideRight, item.rect.width()));
            break;
        }
        case Element::meta:
        case Element::time: {
            const QFont font = Theme::caption();
            const qreal h = QFontMetricsF(font).height();
            qreal x = item.rect.left();
            if (!item.symbol.isEmpty()) {
                TavikSymbols::paint(p, QRectF(x, item.rect.center().y() - h / 2, h, h), item.symbol, color);
                x += h + Theme::Space::xs;
            }
            p.setFont(font);
            p.setPen(color);
            p.drawText(QRectF(x, item.rect.top(), item.rect.right() - x, item.rect.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.label);
            break;
        }
        case Element::priority:
            paintBadge(p, item.rect.right(), item.rect.center().y(), item.label, Theme::caption(), color);
            break;
        default:
            TavikSymbols::paint(p, item.rect.adjusted(4, 4, -4, -4), item.symbol, color);
            break;
        }
    }
}

bool TaskRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                          const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const auto task = m_model.taskAt(index.row());
    if (!task)
        return false;
    const QRectF rect = QRectF(option.rect).adjusted(Theme::Space::xs, 0, -Theme::Space::xs, 0);
    for (const Item& item : layout(rect, *task, factsOf(*task))) {
        if (!item.isButton() || !item.rect.contains(mouse->position()))
            continue;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* view = qobject_cast<QAbstractItemView*>(parent());
            QWidget* host = view ? view->viewport() : const_cast<QWidget*>(option.widget);
            activate(item.element, task, host, item.rect.toAlignedRect());
        }
        return true;
    }
    return false;
}

bool TaskRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                        const QModelIndex& index)
{
    const auto task = m_model.taskAt(index.row());
    if (task && event->type() == QEvent::ToolTip) {
        const QRectF rect = QRectF(option.rect).adjusted(Theme::Space::xs, 0, -Theme::Space::xs, 0);
        for (const Item& item : layout(rect, *task, factsOf(*task)))
            if (!item.help.isEmpty() && item.rect.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), item.help, view->viewport(), item.rect.toAlignedRect());
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
