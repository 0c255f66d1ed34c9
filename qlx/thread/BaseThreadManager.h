// BaseThreadManager, the process-wide registry of live thread objects: every
// BaseThread enters itself when constructed and leaves when destroyed.
#pragma once

#include <mutex>
#include <unordered_set>

#include "qlx/core/BaseObject.h"

class BaseThread;

class BaseThreadManager : public BaseObject {
public:
    // The singleton, created on first use and never destroyed.
    static BaseThreadManager* sharedManager();

    void addThread(const BaseThread* thread);
    void removeThread(const BaseThread* thread);
    bool containsThread(const BaseThread* thread) const;

private:
    BaseThreadManager() = default;

    mutable std::mutex lock_;
    std::unordered_set<const BaseThread*> threads_;
};
