#include "qlx/thread/BaseThreadManager.h"

#include <atomic>

BaseThreadManager* BaseThreadManager::sharedManager()
{
    static std::atomic<BaseThreadManager*> shared {nullptr};
    return createSingleton(shared, [] { return new BaseThreadManager(); });
}

void BaseThreadManager::addThread(const BaseThread* thread)
{
    std::lock_guard<std::mutex> guard(lock_);
    threads_.insert(thread);
}

void BaseThreadManager::removeThread(const BaseThread* thread)
{
    std::lock_guard<std::mutex> guard(lock_);
    threads_.erase(thread);
}

bool BaseThreadManager::containsThread(const BaseThread* thread) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return threads_.count(thread) != 0;
}
