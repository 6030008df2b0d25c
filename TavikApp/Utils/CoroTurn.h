#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

// One holder at a time among the coroutines of one thread, for work that
// spans several waits (a read-change-write of a stored item, a whole sync):
//
//   co_await m_turn.acquire();
//   const CoroTurn::Held held(&m_turn); // given back when it goes, failures included
//
// Nothing lies between the end of acquire() and the Held, so no other
// coroutine runs there. Waiters resume from the event loop, not inside the
// holder that ends, and in no promised order.
class CoroTurn : public QObject
{
    Q_OBJECT

public:
    class Held
    {
    public:
        explicit Held(CoroTurn* turn) : m_turn(turn) {}
        ~Held()
        {
            if (m_turn)
                m_turn->release();
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        QPointer<CoroTurn> m_turn;
    };

    using QObject::QObject;

    // Ends once no one holds the turn, and takes it.
    QCoro::Task<void> acquire();
    bool isHeld() const { return m_held; }

Q_SIGNALS:
    // The turn was given back and a waiter may take it.
    void released();

private:
    void release();

    bool m_held = false;
};
