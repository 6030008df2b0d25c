#pragma once

#include "TavikApp/Services/Ai/AIServiceTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

class AIService;

// The AI summary of the day's browsing that the done panel shows. One run
// at a time; a failure keeps the last summary and shows one fixed text
// until the next run starts.
class TodayBrowserSummary : public QObject
{
    Q_OBJECT

public:
    static inline const QString failureText = QStringLiteral("요약을 생성하지 못했습니다. 잠시 후 다시 시도해 주세요.");

    explicit TodayBrowserSummary(AIService* ai, QObject* parent = nullptr);

    std::optional<QString> summary() const { return m_summary; }
    std::optional<QString> error() const { return m_error; }
    bool summarizing() const { return m_summarizing; }
    // The panel's hide action.
    void clear();

    // Never throws; returns at once while a run is under way. A run that
    // ends after this object is gone touches nothing.
    QCoro::Task<> run(QList<DomainActivityInput> payload);

Q_SIGNALS:
    void changed();

private:
    QPointer<AIService> m_ai;
    std::optional<QString> m_summary;
    std::optional<QString> m_error;
    bool m_summarizing = false;
};
