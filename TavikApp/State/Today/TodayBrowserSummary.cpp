#include "TodayBrowserSummary.h"

#include "TavikApp/Services/Ai/AIService.h"

TodayBrowserSummary::TodayBrowserSummary(AIService* ai, QObject* parent) : QObject(parent), m_ai(ai) {}

void TodayBrowserSummary::clear()
{
    m_summary.reset();
    m_error.reset();
    Q_EMIT changed();
}

QCoro::Task<> TodayBrowserSummary::run(QList<DomainActivityInput> payload)
{
    if (m_summarizing)
        co_return;
    m_summarizing = true;
    m_error.reset();
    Q_EMIT changed();

    const QPointer<TodayBrowserSummary> self(this);
    std::optional<QString> answer;
    try {
        if (QPointer<AIService> ai = m_ai)
            answer = co_await ai->summarizeBrowserActivity(std::move(payload));
    } catch (...) {
        // Every failure shows the one text below.
    }
    if (!self)
        co_return;
    if (answer)
        m_summary = answer->trimmed();
    else
        m_error = failureText;
    m_summarizing = false;
    Q_EMIT changed();
}
