#pragma once

#include "TavikApp/Services/Ai/AIServiceTypes.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <optional>

// How the AI client reads what comes back: the wire answer of
// generateContent, the two reply conventions (JSON slice, first-line title)
// and the strict decoders of the JSON replies. Pure functions; the
// decoders throw AIServiceDecodingError, or AIServiceError::empty where a
// slice cannot be encoded.
namespace AIServiceReplies {

// --- The wire answer ---

// The first text part that is not blank, over the candidates and their
// parts in order, trimmed; nothing when there is none. Throws
// AIServiceDecodingError when the body is not a generateContent answer (a
// content without "parts" included).
std::optional<QString> answerText(const QByteArray& body);

// The message of a failed call: the error object's non-empty "message"
// whole, else the first 500 clusters of the body read as UTF-8 (invalid
// UTF-8 counts as empty), else "(empty error body)". Every occurrence of
// `secret` (plain or percent-encoded) becomes "REDACTED" first.
QString errorMessage(const QByteArray& body, const QString& secret);

// --- Text helpers ---

// Trimmed of white space and line breaks at both ends.
QString trimmed(const QString& text);
// Trimmed of white space (space separators and tab) only.
QString trimmedSpaces(const QString& text);
// Trimmed of white space and line breaks, then of '"', '\'', U+00B7, '-'
// and ' ' at both ends.
QString bareTitle(const QString& text);

// --- Reply conventions ---

// From the first "{" through the last "}"; the start or the end of the
// answer where one is missing; empty when the last "}" stands before the first "{".
QString jsonSlice(const QString& answer);

enum class TitleTrim { whitespaceAndNewlines, whitespaceOnly };
// The answer's first non-empty line, skipping Markdown fence lines, split at
// any line end (LF, CR LF, CR, VT, FF, NEL, U+2028, U+2029); trimmed as
// `trim` says, then of the title characters of bareTitle; at most 80 clusters.
// May be empty.
QString firstLineTitle(const QString& answer, TitleTrim trim = TitleTrim::whitespaceAndNewlines);

// The notes answer without its Markdown fence marks: "```markdown" and
// then every "```" removed, trimmed before and after. May be empty.
QString withoutFences(const QString& answer);

// --- Decoders of the JSON replies (each takes the whole answer text) ---

AIServiceTypes::PastedTaskDraft pastedTaskDraft(const QString& answer);
// Due dates are read as "yyyy-MM-dd" days in `zone`.
AIServiceTypes::TaskDraft naturalLanguageTaskDraft(const QString& answer, const QTimeZone& zone);
// Entries with "has_task" true and a non-blank title, ids unchanged, in order.
QList<AIServiceTypes::EmailActionItem> emailActionItems(const QString& answer);
QList<AIServiceTypes::ChatActionItem> chatActionItems(const QString& answer);
// Every group, title and ids unchanged.
QList<AIServiceTypes::ChatTaskGroup> chatTaskGroups(const QString& answer);
// Titles cleaned and cut to 80 clusters; entries with an empty title dropped.
QList<AIServiceTypes::MeetingActionItem> meetingActionItems(const QString& answer);

} // namespace AIServiceReplies
