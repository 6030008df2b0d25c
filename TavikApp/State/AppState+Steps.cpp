// Steps of start() and bodies of its timers whose work comes with their own
// parts of the central state. Each does the least its callers rely on; the
// parts that own them replace these definitions.
#include "AppState.h"

#include "TavikAppCore/Models/BrowserEvent.h"

void AppState::checkMemoTargets() {}

void AppState::scanOfficeDocs() {}

// Captured payloads (issue 21 fills)
void AppState::persistChatMessage(const ChatEventPayload&, const QDateTime&) {}
void AppState::persistJiraIssue(const JiraIssuePayload&, const QDateTime&) {}
void AppState::persistJiraComment(const JiraCommentPayload&, const QDateTime&) {}
void AppState::persistEmailMessage(const EmailEventPayload&, const QDateTime&) {}
void AppState::persistWebCalendarEvent(const WebCalendarEventPayload&) {}
void AppState::persistGWSDoc(const GWSDocPayload&) {}
// end captured payloads (issue 21 fills)
