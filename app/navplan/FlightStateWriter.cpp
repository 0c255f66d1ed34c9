/*
 * Hands file requests from the calling thread to one worker through a single slot, `pending_`,
 * guarded by `mutex_`. `queue` fills the slot and numbers the request; `work` empties it, runs
 * `serve` without the lock and publishes the number and result. Blocking calls sleep in `waitFor`
 * until `served_` catches up with their number.
 */
#include "app/navplan/FlightStateWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/posix/AtomicFileWriter.h"

namespace {

constexpr const char* kArea = "app.navplan";

std::string folderOf(const std::string& path)
{
    // "/a/b.plist" gives "/a"; a path whose only slash is the first character, or that has none,
    // gives "/".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

// `thread_` is declared last, so the mutex, condition and counters exist before `work` starts
// using them.
FlightStateWriter::FlightStateWriter() : thread_([this] { work(); }) {}

FlightStateWriter::~FlightStateWriter()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FlightStateWriter::writeLater(std::string path, std::string bytes)
{
    (void)queue({Request::Kind::write, std::move(path), std::move(bytes)});
}

bool FlightStateWriter::write(std::string path, std::string bytes)
{
    return waitFor(queue({Request::Kind::write, std::move(path), std::move(bytes)}));
}

void FlightStateWriter::remove(std::string path)
{
    (void)waitFor(queue({Request::Kind::remove, std::move(path), {}}));
}

void FlightStateWriter::waitUntilIdle()
{
    std::uint64_t last = 0;
    {
        std::lock_guard lock(mutex_);
        last = queued_;
    }
    (void)waitFor(last);
}

std::uint64_t FlightStateWriter::queue(Request request)
{
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(request);
        number = ++queued_;
    }
    changed_.notify_all();
    return number;
}

bool FlightStateWriter::waitFor(std::uint64_t number)
{
    std::unique_lock lock(mutex_);
    // Needs >= because a replaced request is never served itself: if 5 replaces 4 in the slot,
    // `served_` jumps to 5 and releases a waiter for 4 too.
    changed_.wait(lock, [&] { return served_ >= number; });
    return lastSucceeded_;
}

void FlightStateWriter::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return pending_.kind != Request::Kind::none || stopping_; });
        // Stopping ends the loop only with an empty slot, so a request queued before destruction
        // is still served.
        if (pending_.kind == Request::Kind::none)
            return;
        const Request request = std::move(pending_);
        // Moving from a request leaves its `kind` unchanged; without this reset the loop would
        // serve it again.
        pending_ = {};
        // Read under the same lock that emptied the slot, so it is the number of the request just
        // taken, even if another is queued during `serve`.
        const std::uint64_t number = queued_;
        lock.unlock();
        const bool succeeded = serve(request);
        lock.lock();
        served_ = number;
        lastSucceeded_ = succeeded;
        changed_.notify_all();
    }
}

bool FlightStateWriter::serve(const Request& request)
{
    if (request.kind == Request::Kind::remove) {
        (void)::unlink(request.path.c_str());
        return true;
    }
    Ref<NSError> error;
    if (!NSFileManager::createFolder(folderOf(request.path), &error)) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "The flight state cannot be written to %s: %s",
                                  request.path.c_str(), error ? error->localizedDescription().c_str() : "unknown error");
        return false;
    }
    AtomicFileWriter file(request.path);
    if (file.write(request.bytes.data(), request.bytes.size()) && file.commit())
        return true;
    Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "The flight state cannot be written to %s: %s",
                              request.path.c_str(), std::strerror(file.error()));
    return false;
}
