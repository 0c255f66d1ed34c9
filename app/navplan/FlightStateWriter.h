#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// Writes the flight state file on a thread of its own, so that no position
// fix makes the main thread wait for the disk. Each write goes through the
// crash-safe writer: a killed process leaves the previous file or the new
// one, never half of one. Requests are served in the order given; a request
// still waiting when a newer one comes is dropped, since the newer state
// holds everything the older one did. Failures are reported through
// Diagnostics. Requests come from one thread (the main one).
class FlightStateWriter {
public:
    FlightStateWriter();
    // Serves what is queued, then ends the thread.
    ~FlightStateWriter();
    FlightStateWriter(const FlightStateWriter&) = delete;
    FlightStateWriter& operator=(const FlightStateWriter&) = delete;

    // Queues `bytes` for `path` (its folder made when missing) and returns at once.
    void writeLater(std::string path, std::string bytes);
    // Queues them and returns once they are on disk: false when the write failed.
    [[nodiscard]] bool write(std::string path, std::string bytes);
    // Drops what is queued and, after any write under way, removes `path`
    // (a missing file or a failure is ignored).
    void remove(std::string path);
    // Returns once nothing is queued or being written.
    void waitUntilIdle();

private:
    struct Request {
        enum class Kind { none, write, remove } kind = Kind::none;
        std::string path, bytes;
    };

    // Queues the request and gives its number.
    std::uint64_t queue(Request request);
    // Waits until the request of that number, or a newer one, was served;
    // whether the last one served succeeded.
    bool waitFor(std::uint64_t number);
    void work();
    static bool serve(const Request& request);

    std::mutex mutex_;
    std::condition_variable changed_;
    Request pending_;
    std::uint64_t queued_ = 0;  // number of the last request queued
    std::uint64_t served_ = 0;  // number of the last request served
    bool lastSucceeded_ = true;
    bool stopping_ = false;
    std::thread thread_;
};
