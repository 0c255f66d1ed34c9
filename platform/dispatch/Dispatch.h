#pragma once

#include <cstdint>
#include <functional>

#include "platform/dispatch/DispatchQueue.h"

using dispatch_queue_t = DispatchQueue*;
using dispatch_block_t = std::function<void()>;
// Nanoseconds on the installed PlatformClock's monotonic scale.
using dispatch_time_t = std::uint64_t;

inline constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
inline constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768;
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr std::int64_t NSEC_PER_SEC = 1000000000;

// Every priority shares one concurrent queue over a small pool of threads,
// joined when the process exits. nullptr for an unknown priority or flags other than 0.
dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long flags);
dispatch_queue_t dispatch_get_main_queue();

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
// On the main queue from the main thread the block runs at once.
void dispatch_sync(dispatch_queue_t queue, dispatch_block_t block);

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta);
// The delay is kept by a timer of the main run loop, which then queues the
// block on `queue`; so it elapses only while the main thread runs its loop.
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
