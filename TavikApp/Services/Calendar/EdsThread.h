#pragma once

// GLib comes before any Qt header: GLib's headers use the word `signals`,
// which Qt defines as a macro.
#include <gio/gio.h>

#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>

// A thread with a GLib main context of its own for the blocking calls of the
// desktop's calendar store, so a slow daemon never holds up the window. Jobs
// run one at a time, in order; each gets a GCancellable of its own. Objects
// made inside a job (and their signals) belong to this thread's context.
class EdsThread
{
public:
    using CancellablePtr = std::shared_ptr<GCancellable>;

    template <typename T>
    struct Pending
    {
        QFuture<T> future;
        CancellablePtr cancellable; // cancel to cut a job short
    };

    // `teardown` runs on the thread when it ends, to release what jobs made there.
    explicit EdsThread(std::function<void()> teardown = {});
    // Cancels the running job and ends the thread. A call stuck in a bus that
    // ignores cancellation is left behind after a short wait rather than
    // holding up the caller.
    ~EdsThread();
    EdsThread(const EdsThread&) = delete;
    EdsThread& operator=(const EdsThread&) = delete;

    template <typename T>
    Pending<T> run(std::function<T(GCancellable*)> job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        Pending<T> pending{promise->future(), newCancellable()};
        post(pending.cancellable, [promise, job = std::move(job)](GCancellable* cancellable) {
            promise->start();
            promise->addResult(job(cancellable));
            promise->finish();
        });
        return pending;
    }

private:
    struct Shared;
    static CancellablePtr newCancellable();
    void post(CancellablePtr cancellable, std::function<void(GCancellable*)> job);

    std::shared_ptr<Shared> m_shared;
};
