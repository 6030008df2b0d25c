#include "TavikSymbols.h"

#include "TavikApp/UI/Components/DesignLog.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHash>
#include <QIconEngine>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <algorithm>
#include <string_view>

using namespace Qt::StringLiterals;

namespace TavikSymbols {

namespace {

// Sorted by name (looked up by binary search).
constexpr Entry kTable[] = {
    {"arrow.clockwise", "refresh", 0xe5d5},
    {"arrow.clockwise.circle.fill", "change_circle", 0xe2e7},
    {"arrow.down.circle", "arrow_circle_down", 0xf181},
    {"arrow.down.doc.fill", "file_download", 0xe2c4},
    {"arrow.triangle.2.circlepath", "sync", 0xe627},
    {"arrow.up.circle.fill", "arrow_circle_up", 0xf182},
    {"arrow.up.right.square", "open_in_new", 0xe89e},
    {"arrow.uturn.backward", "undo", 0xe166},
    {"bell", "notifications_none", 0xe7f5},
    {"bell.badge.fill", "notifications_active", 0xe7f7},
    {"bell.fill", "notifications", 0xe7f4},
    {"bubble.left.and.bubble.right.fill", "forum", 0xe0bf},
    {"bubble.left.fill", "chat_bubble", 0xe0ca},
    {"calendar", "calendar_today", 0xe935},
    {"calendar.badge.checkmark", "event_available", 0xe614},
    {"calendar.badge.clock", "pending_actions", 0xf1bb},
    {"chart.bar.fill", "bar_chart", 0xe26b},
    {"checklist", "checklist", 0xe6b1},
    {"checklist.checked", "fact_check", 0xf0c5},
    {"checkmark", "check", 0xe5ca},
    {"checkmark.circle", "check_circle_outline", 0xe92d},
    {"checkmark.circle.fill", "check_circle", 0xe86c},
    {"checkmark.seal", "task_alt", 0xe2e6},
    {"checkmark.seal.fill", "verified", 0xef76},
    {"checkmark.shield.fill", "verified_user", 0xe8e8},
    {"chevron.down", "expand_more", 0xe5cf},
    {"chevron.right", "chevron_right", 0xe5cc},
    {"chevron.up", "expand_less", 0xe5ce},
    {"circle", "radio_button_unchecked", 0xe836},
    {"circle.fill", "circle", 0xef4a},
    {"clock", "schedule", 0xe8b5},
    {"clock.arrow.circlepath", "history", 0xe889},
    {"clock.badge.checkmark.fill", "more_time", 0xea5d},
    {"clock.badge.exclamationmark", "running_with_errors", 0xe51d},
    {"clock.badge.questionmark", "pending", 0xef64},
    {"clock.fill", "watch_later", 0xe924},
    {"command", "keyboard", 0xe312},
    {"doc.badge.minus", "remove_circle_outline", 0xe15d},
    {"doc.badge.plus", "note_add", 0xe89c},
    {"doc.fill", "insert_drive_file", 0xe24d},
    {"doc.on.doc", "content_copy", 0xe14d},
    {"doc.plaintext", "notes", 0xe26c},
    {"doc.text", "description", 0xe873},
    {"doc.text.fill", "article", 0xef42},
    {"doc.text.magnifyingglass", "find_in_page", 0xe880},
    {"ellipsis", "more_horiz", 0xe5d3},
    {"envelope.badge", "mark_email_unread", 0xf18a},
    {"envelope.fill", "email", 0xe0be},
    {"exclamationmark.circle", "error_outline", 0xe001},
    {"exclamationmark.triangle.fill", "warning", 0xe002},
    {"eye.slash", "visibility_off", 0xe8f5},
    {"figure.walk", "directions_walk", 0xe536},
    {"folder.fill", "folder", 0xe2c7},
    {"gearshape.fill", "settings", 0xe8b8},
    {"globe", "language", 0xe894},
    {"hand.raised.fingers.spread", "pan_tool", 0xe925},
    {"info.circle.fill", "info", 0xe88e},
    {"key.fill", "vpn_key", 0xe0da},
    {"ladybug.fill", "bug_report", 0xe868},
    {"leaf.fill", "eco", 0xea35},
    {"link", "link", 0xe157},
    {"link.badge.plus", "add_link", 0xe178},
    {"link.circle.fill", "insert_link", 0xe250},
    {"list.bullet.clipboard", "assignment", 0xe85d},
    {"list.bullet.indent", "format_indent_increase", 0xe23e},
    {"list.bullet.rectangle", "list_alt", 0xe0ee},
    {"list.bullet.rectangle.portrait.fill", "summarize", 0xf071},
    {"lock.shield.fill", "admin_panel_settings", 0xef3d},
    {"magnifyingglass", "search", 0xe8b6},
    {"mic.circle.fill", "settings_voice", 0xe8c8},
    {"mic.fill", "mic", 0xe029},
    {"moon.fill", "dark_mode", 0xe51c},
    {"note.text", "sticky_note_2", 0xf1fc},
    {"note.text.badge.plus", "post_add", 0xea20},
    {"paperplane.fill", "send", 0xe163},
    {"pencil", "edit", 0xe3c9},
    {"person.badge.plus", "person_add", 0xe7fe},
    {"person.crop.circle", "account_circle", 0xe853},
    {"person.crop.circle.badge.checkmark", "how_to_reg", 0xe174},
    {"person.crop.circle.badge.exclamationmark", "person_off", 0xe510},
    {"person.crop.circle.badge.xmark", "no_accounts", 0xf03e},
    {"person.crop.circle.fill", "account_circle", 0xe853},
    {"person.fill", "person", 0xe7fd},
    {"photo.on.rectangle.angled", "photo_library", 0xe413},
    {"play.circle", "play_circle_outline", 0xe039},
    {"play.circle.fill", "play_circle", 0xe1c4},
    {"play.fill", "play_arrow", 0xe037},
    {"plus", "add", 0xe145},
    {"puzzlepiece.extension.fill", "extension", 0xe87b},
    {"questionmark.circle.fill", "help", 0xe887},
    {"record.circle", "radio_button_checked", 0xe837},
    {"rectangle.on.rectangle", "slideshow", 0xe41b},
    {"rectangle.portrait.and.arrow.right", "logout", 0xe9ba},
    {"rectangle.stack.badge.plus", "library_add", 0xe02e},
    {"rectangle.stack.fill", "layers", 0xe53b},
    {"return", "keyboard_return", 0xe31b},
    {"safari", "explore", 0xe87a},
    {"sparkles", "auto_awesome", 0xe65f},
    {"square.and.arrow.down.fill", "download", 0xf090},
    {"square.and.pencil", "edit_note", 0xe745},
    {"stamp", "approval", 0xe982},
    {"stop.circle", "stop_circle", 0xef71},
    {"stop.circle.fill", "stop_circle", 0xef71},
    {"stop.fill", "stop", 0xe047},
    {"sun.max", "wb_sunny", 0xe430},
    {"sun.max.fill", "light_mode", 0xe518},
    {"tablecells", "table_chart", 0xe265},
    {"terminal.fill", "terminal", 0xeb8e},
    {"text.alignleft", "format_align_left", 0xe236},
    {"text.bubble", "chat_bubble_outline", 0xe0cb},
    {"text.bubble.fill", "chat", 0xe0b7},
    {"trash", "delete", 0xe872},
    {"tray", "inbox", 0xe156},
    {"tray.full", "all_inbox", 0xe97f},
    {"waveform", "graphic_eq", 0xe1b8},
    {"waveform.and.mic", "keyboard_voice", 0xe31d},
    {"waveform.badge.magnifyingglass", "manage_search", 0xf02f},
    {"waveform.path.ecg.rectangle", "multitrack_audio", 0xe1b8},
    {"waveform.slash", "voice_over_off", 0xe94a},
    {"xmark", "close", 0xe5cd},
    {"xmark.circle", "highlight_off", 0xe888},
    {"xmark.circle.fill", "cancel", 0xe5c9},
};

constexpr bool sortedByName()
{
    for (std::size_t i = 1; i < std::size(kTable); ++i) {
        if (std::string_view(kTable[i - 1].name) >= std::string_view(kTable[i].name))
            return false;
    }
    return true;
}
static_assert(sortedByName(), "the symbol table must be sorted by name, without repeats");

constexpr char16_t kPlaceholder = 0xe3ad; // broken_image

bool lessByName(const Entry& entry, QStringView name)
{
    return QLatin1StringView(entry.name) < name;
}

class SymbolIconEngine : public QIconEngine
{
public:
    SymbolIconEngine(QChar glyph, const AdaptiveColor& color)
        : m_glyph(glyph)
        , m_color(color)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QColor color = mode == QIcon::Disabled ? Theme::textMuted.current() : m_color.current();
        const qreal side = qMin(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->save();
        painter->setPen(color);
        TavikPaint::drawLine(*painter, box, Qt::AlignCenter, QString(m_glyph), boxFont(side));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(m_glyph, m_color); }
    QString key() const override { return u"TavikSymbol"_s; }

private:
    QChar m_glyph;
    AdaptiveColor m_color;
};

} // namespace

std::span<const Entry> table()
{
    return kTable;
}

std::optional<QChar> find(QStringView name)
{
    const auto it = std::lower_bound(std::begin(kTable), std::end(kTable), name, lessByName);
    if (it == std::end(kTable) || QLatin1StringView(it->name) != name)
        return std::nullopt;
    return QChar(it->codepoint);
}

QChar placeholder()
{
    return QChar(kPlaceholder);
}

QChar glyph(QStringView name)
{
    if (const auto found = find(name))
        return *found;
    static QMutex mutex;
    static QSet<QString> reported;
    const QMutexLocker lock(&mutex);
    if (!reported.contains(name.toString())) {
        reported.insert(name.toString());
        qCWarning(lcDesign) << "no glyph for the symbol" << name << "- drawing the placeholder";
    }
    return placeholder();
}

QString fontFamily()
{
    return u"Material Icons"_s;
}

QFont boxFont(qreal boxPixels)
{
    QFont f(fontFamily());
    f.setPixelSize(qMax(1, qRound(boxPixels)));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QFont font(qreal textPixelSize)
{
    return boxFont(textPixelSize * 1.2);
}

void paint(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color)
{
    painter.save();
    painter.setPen(color);
    TavikPaint::drawLine(painter, rect, Qt::AlignCenter, QString(glyph(name)), boxFont(rect.height()));
    painter.restore();
}

QIcon icon(const QString& name, const AdaptiveColor& color)
{
    return QIcon(new SymbolIconEngine(glyph(name), color));
}

} // namespace TavikSymbols
