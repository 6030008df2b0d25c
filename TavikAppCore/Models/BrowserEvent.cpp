#include "BrowserEvent.h"

#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<QLatin1StringView, 14> kTypeNames = {
    "tabActivated"_L1, "tabUpdated"_L1,   "windowFocusChanged"_L1, "windowFocusLost"_L1, "userIdle"_L1,
    "userActive"_L1,   "chatMessage"_L1,  "chatRoomOpened"_L1,     "jiraIssue"_L1,       "jiraComment"_L1,
    "emailMessage"_L1, "webCalendarEvent"_L1, "gwsDocActivity"_L1, "heartbeat"_L1,
};

// Never fails the event: members it does not know are ignored.
BrowserEvent::Origin readOrigin(const Json::Object& object)
{
    BrowserEvent::Origin origin;
    QString ignored;
    Json::Reader r(object, &ignored);
    origin.host = r.optString("host"_L1).value_or(QString());
    if (!r.ok())
        origin.host.clear();
    Json::Reader flags(object, &ignored);
    origin.hostEnded = flags.optBoolean("hostEnded"_L1).value_or(false) && flags.ok();
    Json::Reader dropped(object, &ignored);
    const qint64 count = dropped.optInt64("hostDropped"_L1).value_or(0);
    const QString reason = dropped.optString("hostDropReason"_L1).value_or(QString());
    if (dropped.ok() && count > 0) {
        origin.hostDropped = count;
        origin.hostDropReason = reason;
    }
    Json::Reader stop(object, &ignored);
    origin.programStop = stop.optBoolean("programStop"_L1).value_or(false) && stop.ok();
    return origin;
}

} // namespace

QString toRaw(BrowserEventType type)
{
    return kTypeNames[static_cast<size_t>(type)];
}

std::optional<BrowserEventType> browserEventTypeFromRaw(QStringView raw)
{
    for (size_t i = 0; i < kTypeNames.size(); ++i) {
        if (raw == kTypeNames[i])
            return static_cast<BrowserEventType>(i);
    }
    return std::nullopt;
}

BrowserEvent BrowserEvent::make(BrowserEventType type)
{
    BrowserEvent e;
    e.type = type;
    e.timestamp = Clock::now();
    return e;
}

std::optional<BrowserEvent> BrowserEvent::fromJson(const Json::Object& json, QString* error)
{
    Json::Reader r(json, error);
    std::optional<BrowserEvent> out(std::in_place);
    BrowserEvent& e = *out;
    const QString rawType = r.string("type"_L1);
    if (r.ok()) {
        const auto type = browserEventTypeFromRaw(rawType);
        if (!type)
            r.fail("type"_L1, QStringLiteral("unknown event type"));
        else
            e.type = *type;
    }
    e.timestamp = r.date("timestamp"_L1);
    e.url = r.optString("url"_L1);
    e.title = r.optString("title"_L1);
    e.tabId = r.optInt64("tabId"_L1);
    e.windowId = r.optInt64("windowId"_L1);
    e.chat = r.optNested<ChatEventPayload>("chat"_L1);
    e.jira = r.optNested<JiraIssuePayload>("jira"_L1);
    e.jiraComment = r.optNested<JiraCommentPayload>("jiraComment"_L1);
    e.email = r.optNested<EmailEventPayload>("email"_L1);
    e.webCalendar = r.optNested<WebCalendarEventPayload>("webCalendar"_L1);
    e.gwsDoc = r.optNested<GWSDocPayload>("gwsDoc"_L1);
    if (!r.ok())
        out.reset();
    return out;
}

std::optional<BrowserEvent> BrowserEvent::fromJsonLine(const QByteArray& line, QString* error, Origin* origin)
{
    // The bridge's own strict parse: about a third of QJsonDocument's cost.
    const auto tree = Json::Tree::parse(line, error);
    if (!tree)
        return std::nullopt;
    if (tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const Json::Object object(&*tree, Json::Tree::root());
    std::optional<BrowserEvent> event = fromJson(object, error);
    if (event && origin)
        *origin = readOrigin(object);
    return event;
}

QJsonObject BrowserEvent::toJson() const
{
    QJsonObject o;
    Json::put(o, "type"_L1, toRaw(type));
    Json::put(o, "timestamp"_L1, timestamp);
    Json::put(o, "url"_L1, url);
    Json::put(o, "title"_L1, title);
    Json::put(o, "tabId"_L1, tabId);
    Json::put(o, "windowId"_L1, windowId);
    if (chat)
        o.insert("chat"_L1, chat->toJson());
    if (jira)
        o.insert("jira"_L1, jira->toJson());
    if (jiraComment)
        o.insert("jiraComment"_L1, jiraComment->toJson());
    if (email)
        o.insert("email"_L1, email->toJson());
    if (webCalendar)
        o.insert("webCalendar"_L1, webCalendar->toJson());
    if (gwsDoc)
        o.insert("gwsDoc"_L1, gwsDoc->toJson());
    return o;
}
