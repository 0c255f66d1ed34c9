#include "qlx/thread/BaseThread.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseObject.h"
#include "qlx/thread/BaseThreadManager.h"

namespace {

// Recorded at program load, which runs on the main thread.
const pthread_t mainThreadId = pthread_self();

// The system ids of running bodies, each mapped to its thread object. Never
// destroyed: detached bodies may still leave it while the process exits.
struct RunningBodies {
    std::mutex lock;
    std::unordered_map<pthread_t, BaseThread*> threads;
};

RunningBodies& runningBodies()
{
    static RunningBodies* const bodies = new RunningBodies();
    return *bodies;
}

// Linux keeps 15 bytes of a thread's name; longer names are refused, so the
// text is cut rather than lost.
void nameCurrentThread(const BaseObject* owner)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s (%p)", owner->className(), static_cast<const void*>(owner));
    text[15] = '\0';
    pthread_setname_np(pthread_self(), text);
}

// An exception that leaves `run` ends the body early; said on standard error,
// so that a worker that stopped is not a silent mystery.
void reportEscapedException(const BaseObject* owner, const char* description)
{
    Diagnostics::reportFormat(Diagnostics::Level::error, "qlx.thread", "Thread %s (%p): run ended by an exception: %s",
                              owner->className(), static_cast<const void*>(owner), description);
}

}  // namespace

bool isMainThread()
{
    return pthread_equal(pthread_self(), mainThreadId) != 0;
}

BaseThread::BaseThread(bool retainSelf) : retainSelf_(retainSelf)
{
    BaseThreadManager::sharedManager()->addThread(this);
}

BaseThread::~BaseThread()
{
    bool attached;
    pthread_t thread;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        attached = hasThread_;
        thread = thread_;
    }
    if (attached) {
        if (pthread_equal(thread, pthread_self())) {
            // The body released the last reference to its own object: it
            // touches nothing of it from here on.
            pthread_detach(thread);
        } else {
            // Never leave a body running on freed state.
            running_.store(false, std::memory_order_release);
            pthread_join(thread, nullptr);
        }
    }
    BaseThreadManager::sharedManager()->removeThread(this);
}

bool BaseThread::start()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (hasThread_)
        return false;
    owner_ = dynamic_cast<BaseObject*>(this);
    if (!owner_)
        return false;
    running_.store(true, std::memory_order_release);
    if (pthread_create(&thread_, nullptr, &BaseThread::body, this) != 0) {
        running_.store(false, std::memory_order_release);
        return false;
    }
    hasThread_ = true;
    state_ = Created;
    changed_.notify_all();
    changed_.wait(lock, [this] { return state_ == Running || state_ == Finished; });
    return true;
}

bool BaseThread::stop()
{
    pthread_t thread;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!hasThread_ || pthread_equal(thread_, pthread_self()))
            return false;
        thread = thread_;
        state_ = StopRequested;
        changed_.notify_all();
    }
    // Cleared before willStop, so that a body woken there finds it clear.
    running_.store(false, std::memory_order_release);
    willStop();
    pthread_join(thread, nullptr);
    std::lock_guard<std::mutex> guard(mutex_);
    hasThread_ = false;
    state_ = Idle;
    changed_.notify_all();
    return true;
}

bool BaseThread::isRunning() const
{
    if (!running_.load(std::memory_order_acquire))
        return false;
    // The body's own reference is one; anyone else holds the others.
    return !retainSelf_ || owner_->retainCount() > 1;
}

bool BaseThread::isStarted() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return hasThread_;
}

uint8_t BaseThread::state() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return state_;
}

void BaseThread::waitForState(uint8_t value)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this, value] { return state_ == value; });
}

void BaseThread::setState(uint8_t value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    state_ = value;
    changed_.notify_all();
}

BaseThread* BaseThread::currentThread()
{
    RunningBodies& bodies = runningBodies();
    std::lock_guard<std::mutex> guard(bodies.lock);
    auto found = bodies.threads.find(pthread_self());
    return found == bodies.threads.end() ? nullptr : found->second;
}

void BaseThread::willStop() {}

void* BaseThread::body(void* argument)
{
    auto* thread = static_cast<BaseThread*>(argument);
    const pthread_t self = pthread_self();
    RunningBodies& bodies = runningBodies();
    {
        std::lock_guard<std::mutex> guard(bodies.lock);
        bodies.threads[self] = thread;
    }
    thread->waitForState(Created);
    BaseObject* owner = thread->owner_;
    const bool retainSelf = thread->retainSelf_;
    if (retainSelf)
        BaseObject::retain(owner);
    {
        // Closed while the object is still held, so that whatever its
        // objects do when released still finds a live thread object.
        BaseAutoreleasePool pool;
        thread->setState(Running);
        nameCurrentThread(owner);
        try {
            thread->run();
        } catch (BaseObject* exception) {
            std::string description = std::string("object of class ") +
                                      (exception ? exception->className() : "(null)");
            reportEscapedException(owner, description.c_str());
            BaseObject::release(exception);
        } catch (const std::exception& exception) {
            reportEscapedException(owner, exception.what());
        } catch (const char* text) {
            reportEscapedException(owner, text ? text : "(null)");
        } catch (...) {
            reportEscapedException(owner, "of unknown type");
        }
    }
    thread->setState(Finished);
    {
        std::lock_guard<std::mutex> guard(bodies.lock);
        bodies.threads.erase(self);
    }
    // May destroy the object and this mixin with it: nothing of either is
    // touched after this line.
    if (retainSelf)
        BaseObject::release(owner);
    return nullptr;
}
