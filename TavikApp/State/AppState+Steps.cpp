// Steps of start() and bodies of its timers whose work comes with their own
// parts of the central state. Each does the least its callers rely on; the
// parts that own them replace these definitions.
#include "AppState.h"

#include "TavikApp/Services/SecurityPolicy.h"
#include "TavikApp/Services/VQLog.h"
#include "TavikAppCore/Models/BrowserEvent.h"

using namespace Qt::StringLiterals;

void AppState::handleEventData(const QByteArray& line)
{
    if (line.size() > SecurityPolicy::maxIPCMessageBytes) {
        VQLog::write(u"dropped oversized browser event bytes="_s + QString::number(line.size()));
        return;
    }
    QString error;
    const std::optional<BrowserEvent> event = BrowserEvent::fromJsonLine(line, &error);
    if (!event) {
        VQLog::write(u"DECODE FAIL: "_s + error + u" bytes="_s + QString::number(line.size()));
        return;
    }
    VQLog::write(u"event="_s + toRaw(event->type) + u" url="_s + VQLog::urlSummary(event->url));
    handleCapturedPayload(*event);
}

void AppState::restoreActiveTaskIfNeeded() {}

void AppState::checkActiveTaskIdle() {}
