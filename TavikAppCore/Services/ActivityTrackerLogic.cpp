#include "ActivityTrackerLogic.h"

#include "URLNormalizer.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
const QString chromeAppName = u"Google Chrome"_s;
} // namespace

ActivityTrackerLogic::ActivityTrackerLogic(AppSettings settings)
    : m_settings(std::move(settings))
{
}

void ActivityTrackerLogic::update(AppSettings settings)
{
    m_settings = std::move(settings);
}

QString ActivityTrackerLogic::normalizedKey(const std::optional<QString>& url)
{
    if (!url)
        return {};
    // Tolerant: browsers report queries with raw "|", "{" or "^", and a
    // page whose key came out empty would be cut at every report.
    const QUrl parsed(*url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return {};
    QString path = parsed.path(QUrl::FullyDecoded);
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return parsed.scheme() + u"://"_s + parsed.host(QUrl::FullyDecoded) + path;
}

std::optional<ActivitySession> ActivityTrackerLogic::finishCurrent(const QDateTime& at) const
{
    if (!m_current)
        return std::nullopt;
    const qint64 msecs = m_current->startedAt.msecsTo(at);
    if (msecs <= 0)
        return std::nullopt;
    // Whole seconds, truncated; integer arithmetic keeps 4.999 s below 5.
    const bool filtered = msecs / 1000 < m_settings.minSessionSeconds;
    return ActivitySession::make(m_current->appName, m_current->url, URLNormalizer::domain(m_current->url),
                                 m_current->title, m_current->startedAt, at, filtered);
}

QList<ActivitySession> ActivityTrackerLogic::endCurrent(const QDateTime& at)
{
    QList<ActivitySession> out;
    if (auto session = finishCurrent(at))
        out.append(std::move(*session));
    m_current.reset();
    return out;
}

void ActivityTrackerLogic::open(const BrowserEvent& event)
{
    m_current = PendingTab{chromeAppName, event.url, event.title, event.timestamp};
}

QList<ActivitySession> ActivityTrackerLogic::pageReport(const BrowserEvent& event)
{
    if (m_current) {
        const QString key = normalizedKey(event.url);
        if (!key.isEmpty() && key == normalizedKey(m_current->url)) {
            if (event.title)
                m_current->title = event.title;
            m_isBrowserFocused = true;
            return {};
        }
    }
    QList<ActivitySession> out = endCurrent(event.timestamp);
    if (event.url && URLNormalizer::isExcluded(event.url, m_settings.excludedDomains))
        return out;
    open(event);
    m_isBrowserFocused = true;
    return out;
}

QList<ActivitySession> ActivityTrackerLogic::handle(const BrowserEvent& event)
{
    switch (event.type) {
    case BrowserEventType::tabActivated:
    case BrowserEventType::tabUpdated:
        return pageReport(event);
    case BrowserEventType::windowFocusChanged:
        m_isBrowserFocused = true;
        return {};
    case BrowserEventType::windowFocusLost: {
        QList<ActivitySession> out = endCurrent(event.timestamp);
        m_isBrowserFocused = false;
        return out;
    }
    case BrowserEventType::userIdle: {
        QList<ActivitySession> out;
        if (m_current && !URLNormalizer::isIdleExempt(m_current->url, m_settings.idleExemptDomains))
            out = endCurrent(event.timestamp);
        m_isIdle = true;
        return out;
    }
    case BrowserEventType::userActive:
        m_isIdle = false;
        return {};
    case BrowserEventType::heartbeat:
        if (!m_current && m_isBrowserFocused && !m_isIdle && event.url
            && !URLNormalizer::isExcluded(event.url, m_settings.excludedDomains))
            open(event);
        return {};
    case BrowserEventType::chatMessage:
    case BrowserEventType::chatRoomOpened:
    case BrowserEventType::jiraIssue:
    case BrowserEventType::jiraComment:
    case BrowserEventType::emailMessage:
    case BrowserEventType::webCalendarEvent:
    case BrowserEventType::gwsDocActivity:
        return {};
    }
    return {};
}

std::optional<ActivitySession> ActivityTrackerLogic::flush(const QDateTime& at)
{
    auto session = finishCurrent(at);
    m_current.reset();
    return session;
}
