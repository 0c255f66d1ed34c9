// BaseThread, the mixin through which a base-library object owns one worker
// thread of its own:
//
//     class Scanner : public BaseObject, public BaseThread {
//     public:
//         Scanner() : BaseThread(true) {}
//         ~Scanner() override { stop(); }
//     protected:
//         void run() override
//         {
//             while (isRunning()) { BaseAutoreleasePool pool; ... }
//         }
//     };
//
// BaseObject must stay the first base (the object model requires it); the
// thread finds its owning object through the mixin.
//
// States: 0 idle (no thread, or stopped and joined), 1 created (the body may
// proceed), 2 running (the body has begun), 5 stop requested, 6 finished (the
// body has returned). 0 -start-> 1 -> 2 -run returns-> 6 -stop-> 5 -> 0; a
// stop while the body runs goes 2 -> 5 -> 6 -> 0.
//
// The body runs `run` inside an autorelease pool of its own, names the system
// thread "<class name> (<address>)" (cut to the 15 bytes Linux keeps) and
// catches every exception that leaves `run`: it is reported on standard error
// ("Thread <class name> (<address>): run ended by an exception: <what()>", or
// the thrown text, or the thrown object's class) and the thread ends
// normally; a thrown base object belongs to the catcher and is released.
//
// Stop and join contract:
//   - `stop` is called by the thread that controls the object (its owner),
//     never from the body (there it returns false and changes nothing).
//   - `stop` clears the running flag, then calls `willStop`, then joins. A
//     body must therefore notice `isRunning` turning false within the time
//     its stopper can wait, and `willStop` is where a subclass wakes a body
//     that waits on something of its own (the flag is already clear then).
//     In `willStop` the state is 5, or already 6 when the body saw the flag
//     clear and returned first.
//   - `start` returns once the body has begun, which may be before it has
//     entered `run`; a stop that comes then still lets `run` be called,
//     once, and it may find the flag clear from its first test.
//   - A body never waits without bound for another thread, because that
//     thread may be the one stopping it: every wait for another thread (such
//     as a message post that waits until the main thread has taken it) tests
//     the waiting thread's own `isRunning` on each pass
//     (`BaseThread::currentThread()`, null on threads that are no body) and
//     gives up once it is false. So a main thread joining a worker is never
//     held on the worker's message.
//   - An object whose thread does not hold its own object (`retainSelf`
//     false) calls `stop` in its own destructor, while its members still
//     exist. The mixin's destructor joins a thread that is still attached
//     (after clearing the running flag) rather than leave it running on freed
//     state; only a thread that destroys its own object (below) is detached.
//   - With `retainSelf`, the body holds a reference to its owning object for
//     the whole of `run`; `isRunning` turns false as soon as nobody else holds
//     one, and when the body then releases the last reference the object is
//     destroyed on its own thread, which is detached and touches nothing of
//     the object afterwards.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class BaseObject;

class BaseThread {
public:
    enum State : uint8_t {
        Idle = 0,
        Created = 1,
        Running = 2,
        StopRequested = 5,
        Finished = 6,
    };

    // Registers the thread in BaseThreadManager. With `retainSelf` the body
    // holds its owning object while it runs (every user of the library
    // passes true).
    explicit BaseThread(bool retainSelf);
    // Joins a thread still attached (or detaches it when called on that very
    // thread), then leaves BaseThreadManager.
    virtual ~BaseThread();

    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;

    // Creates the system thread and returns once the body has begun (or
    // already finished). False when a thread exists already, when this mixin
    // is not part of a BaseObject, or when the system refuses a thread.
    bool start();
    // Asks the body to end, calls willStop, joins it and returns to state 0.
    // False without a thread, and false on the thread itself.
    bool stop();

    // Set by start, cleared by stop; with retainSelf also false once the
    // thread is the only owner of its object. Bodies loop while it is true.
    bool isRunning() const;
    // A system thread exists (started and not yet stopped).
    bool isStarted() const;
    uint8_t state() const;
    // Blocks until the state equals the value.
    void waitForState(uint8_t value);

    // The thread whose body runs on the calling thread, null elsewhere.
    static BaseThread* currentThread();

protected:
    // The work; returns when the thread is to end.
    virtual void run() = 0;
    // Called by stop after the running flag is cleared and before the join.
    virtual void willStop();

private:
    static void* body(void* argument);
    void setState(uint8_t value);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    pthread_t thread_ {};
    bool hasThread_ = false;  // guarded by mutex_, with state_
    uint8_t state_ = Idle;
    const bool retainSelf_;
    std::atomic<bool> running_ {false};
    // Set by start before the flag, so a body that sees the flag sees it.
    BaseObject* owner_ = nullptr;
};

// True on the thread that ran the program's static initializers (the main
// thread of an executable).
bool isMainThread();
