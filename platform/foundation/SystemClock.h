#pragma once

#include "platform/foundation/PlatformClock.h"

class SystemClock : public PlatformClock {
public:
    double monotonicSeconds() override;
    double wallSeconds() override;
    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, double deadline) override;
};
