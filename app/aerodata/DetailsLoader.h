// DetailsLoader: the thread of a waypoint list that completes its records
// (names, elevations, runways) through the waypoint database owner. It works
// on copies the list made and hands them back on the main thread, so the
// table and the map never read a record being written; a list has one
// loader at a time, and stopping it waits until its thread has ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"

class WaypointDatabases;

class DetailsLoader {
public:
    // A record's place in the list (band or letter, row) and its copy.
    struct Item {
        std::size_t section;
        std::size_t row;
        Ref<NSMutableDictionary> copy;
    };
    // Called on the main thread with the completed copies, unless the walk
    // was stopped or another one started since.
    using Publish = std::function<void(const std::vector<Item>& completed)>;

    explicit DetailsLoader(WaypointDatabases& databases) : databases_(databases) {}
    ~DetailsLoader() { stop(); }
    DetailsLoader(const DetailsLoader&) = delete;
    DetailsLoader& operator=(const DetailsLoader&) = delete;

    // Stops the walk before, then completes the copies on a new thread.
    // `list` is kept alive until the main thread has had the result.
    void start(std::vector<Item> work, Ref<NSObject> list, Publish publish);
    // The walk stops at its next record; the thread is waited for.
    void stop();
    // The walk stops at its next record (the screen left); no wait.
    void cancel() noexcept { cancel_ = true; }
    // Whether a walk is under way (main thread).
    bool isLoading() const noexcept { return thread_.joinable() && !done_.load(); }

private:
    WaypointDatabases& databases_;
    std::atomic<bool> cancel_ {false};
    std::atomic<bool> done_ {true};
    // Which walk a result belongs to (main thread only).
    unsigned generation_ = 0;
    std::thread thread_;
};
