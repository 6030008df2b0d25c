// The AI members of the central state that the daily report shares with the
// AI automation, defined as it defines them; one copy stays when both are in.
#include "AppState.h"
#include "AppStateAIGuards.h"

#include "TavikApp/Services/AIService.h"

AIJobGuard::AIJobGuard(AppState* state) : m_state(state)
{
    if (++state->m_aiJobs == 1)
        Q_EMIT state->isAIBusyChanged();
}

AIJobGuard::~AIJobGuard()
{
    release();
}

void AIJobGuard::release()
{
    if (m_released)
        return;
    m_released = true;
    if (m_state && --m_state->m_aiJobs == 0)
        Q_EMIT m_state->isAIBusyChanged();
}

void AppState::setAIService(AIService* service)
{
    m_aiService = service;
}

AIService& AppState::aiService()
{
    if (!m_aiService)
        m_aiService = new AIService(AIService::publicBaseUrl(), this);
    return *m_aiService;
}
