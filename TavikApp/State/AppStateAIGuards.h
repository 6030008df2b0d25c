#pragma once

#include <QPointer>

class AIAutomationController;

// Holds one AI job of the state: isAIBusy stays raised while any guard
// lives. Reaches the controller weakly, so a job that outlives it ends quietly.
class AIJobGuard
{
public:
    explicit AIJobGuard(AIAutomationController* controller);
    ~AIJobGuard();
    AIJobGuard(const AIJobGuard&) = delete;
    AIJobGuard& operator=(const AIJobGuard&) = delete;

    void release();

private:
    QPointer<AIAutomationController> m_state;
    bool m_released = false;
};

// Sets a flag of `owner` and clears it on every way out, unless the owner
// went first.
template <typename Owner>
class FlagHold
{
public:
    FlagHold(const QPointer<Owner>& owner, bool* flag) : m_owner(owner), m_flag(flag) { *m_flag = true; }
    ~FlagHold()
    {
        if (m_owner)
            *m_flag = false;
    }
    FlagHold(const FlagHold&) = delete;
    FlagHold& operator=(const FlagHold&) = delete;

private:
    QPointer<Owner> m_owner;
    bool* m_flag;
};
