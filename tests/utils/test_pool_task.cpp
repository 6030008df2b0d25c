// The end of the worker pools: endAll() lets the queued jobs run, ends each
// thread (its thread-local clean-up included) and tells of one still at work.
#include "TavikApp/Utils/PoolTask.h"

#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

std::atomic<int> threadsCleanedUp = 0;

// A thread's clean-up that takes its time, as a library's may: endAll()
// returns only after it, whatever the time.
struct ThreadEnd
{
    ~ThreadEnd()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ++threadsCleanedUp;
    }
};

} // namespace

class TestPoolTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endAllRunsTheQueueAndJoins();
    void threadAtWorkIsLeftToItsJob();
};

void TestPoolTask::endAllRunsTheQueueAndJoins()
{
    auto* pool = new PoolTask::WorkerPool(2); // as the program's: for the process
    std::mutex lock;
    std::set<std::thread::id> threads;
    int ran = 0;
    for (int i = 0; i < 20; ++i) {
        pool->post([&] {
            thread_local ThreadEnd end;
            (void)end;
            const std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
            ++ran;
        });
    }
    QVERIFY(PoolTask::endAll(std::chrono::seconds(30)));
    const std::lock_guard guard(lock);
    QCOMPARE(ran, 20);
    QCOMPARE(threadsCleanedUp.load(), int(threads.size()));
}

void TestPoolTask::threadAtWorkIsLeftToItsJob()
{
    auto* pool = new PoolTask::WorkerPool(1);
    std::mutex lock;
    std::condition_variable changed;
    bool working = false;
    bool release = false;
    pool->post([&] {
        std::unique_lock guard(lock);
        working = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    });
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return working; });
    }
    QVERIFY(!PoolTask::endAll(std::chrono::milliseconds(0)));
    {
        const std::lock_guard guard(lock);
        release = true;
    }
    changed.notify_all();
    QVERIFY(PoolTask::endAll(std::chrono::seconds(30)));
}

QTEST_GUILESS_MAIN(TestPoolTask)
#include "test_pool_task.moc"
