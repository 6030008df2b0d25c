#pragma once

#include "support/RunTask.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Ai/AIService.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Shared by the AI client's tests.
namespace AiTest {

inline constexpr const char* kKeyVariables[] = {"TAVIK_APP_GEMINI_API_KEY", "GOOGLE_API_KEY", "GEMINI_API_KEY"};

// Clears the AI's environment (key and model variables), then sets the key.
inline void setKey(const QByteArray& key)
{
    for (const char* name : kKeyVariables)
        qunsetenv(name);
    qunsetenv("TAVIK_APP_GEMINI_MODEL");
    if (!key.isNull())
        qputenv("TAVIK_APP_GEMINI_API_KEY", key);
}

// A generateContent answer with one candidate holding `text`.
inline QByteArray answer(const QString& text)
{
    const QJsonObject part{{QStringLiteral("text"), text}};
    const QJsonObject content{{QStringLiteral("role"), QStringLiteral("model")},
                              {QStringLiteral("parts"), QJsonArray{part}}};
    const QJsonObject candidate{{QStringLiteral("content"), content}};
    return QJsonDocument(QJsonObject{{QStringLiteral("candidates"), QJsonArray{candidate}}}).toJson();
}

// The prompt that a request carried.
inline QString sentPrompt(const TestBackend::Request& request)
{
    return request.json()
        .value(QStringLiteral("contents"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("parts"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("text"))
        .toString();
}

inline QString kindName(AIService::AIError::Kind kind)
{
    switch (kind) {
    case AIService::AIError::Kind::nonZeroExit: return QStringLiteral("nonZeroExit");
    case AIService::AIError::Kind::invalidResponse: return QStringLiteral("invalidResponse");
    case AIService::AIError::Kind::http: return QStringLiteral("http");
    case AIService::AIError::Kind::cliNotFound: return QStringLiteral("cliNotFound");
    case AIService::AIError::Kind::apiKeyMissing: return QStringLiteral("apiKeyMissing");
    case AIService::AIError::Kind::timeout: return QStringLiteral("timeout");
    case AIService::AIError::Kind::empty: return QStringLiteral("empty");
    }
    return {};
}

// A failure as one line: "AIError <kind>: <description>", "transport:
// <description>" or "decoding".
inline QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AIService::AIError& e) {
        return QStringLiteral("AIError ") + kindName(e.kind()) + QStringLiteral(": ") + e.description();
    } catch (const AIService::TransportError& e) {
        return QStringLiteral("transport: ") + e.description();
    } catch (const AIService::DecodingError&) {
        return QStringLiteral("decoding");
    } catch (const std::exception& e) {
        return QStringLiteral("unexpected: ") + QString::fromUtf8(e.what());
    }
}

// Waits for the call and renders its outcome: `render(result)` or the failure.
template <typename T, typename Render>
QString outcome(QCoro::Task<T>&& task, Render render)
{
    const RunTask::Outcome<T> settled = RunTask::run(std::move(task), 30000);
    if (!settled.finished)
        return QStringLiteral("(still running)");
    if (settled.error)
        return failureText(settled.error);
    return render(*settled.value);
}

inline QString outcome(QCoro::Task<QString>&& task)
{
    return outcome(std::move(task), [](const QString& text) { return QStringLiteral("text: ") + text; });
}

} // namespace AiTest
