#include "qlx/io/IOPacketSignal.h"

void IOPacketSignal::notify()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++generation_;
    }
    changed_.notify_all();
}

uint64_t IOPacketSignal::generation() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return generation_;
}

void IOPacketSignal::waitPast(uint64_t seen, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait_for(lock, limit, [&] { return generation_ != seen; });
}
