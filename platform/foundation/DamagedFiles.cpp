/*
 * Moves a damaged file out of the way under a dated name and tells the user interface's presenter
 * about it. Notices queue up in shared state until a presenter is set, and both setting aside a
 * file and setting a presenter trigger delivery.
 */
#include "platform/foundation/DamagedFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include <unistd.h>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/PlatformClock.h"

namespace {

struct Waiting {
    std::mutex mutex;
    std::deque<DamagedFiles::Notice> notices;
    DamagedFiles::Presenter presenter;
};

Waiting& waiting()
{
    // Never destroyed, so it can still be used while the process is shutting down.
    static Waiting* const shared = new Waiting;
    return *shared;
}

// The notices waiting when there is a presenter to take them, with it.
std::pair<std::deque<DamagedFiles::Notice>, DamagedFiles::Presenter> takeIfPresented()
{
    Waiting& shared = waiting();
    std::lock_guard lock(shared.mutex);
    if (!shared.presenter)
        return {};
    // The queue is emptied under the lock, so two threads delivering at once cannot present a
    // notice twice.
    return {std::exchange(shared.notices, {}), shared.presenter};
}

// The dated name, with "-<number>" after the date from the second on.
std::string numberedName(const std::string& path, double seconds, int number)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    // A dot in a folder's name or at the start of the file's name is no extension; the stamp then
    // goes at the end.
    if (dot == std::string::npos || dot <= nameStart)
        dot = path.size();
    // The stamp is in UTC. At second 0, "/d/list.plist" becomes
    // "/d/list-damaged-1970-01-01-000000.plist", and number 2 adds "-2" before ".plist".
    const CivilTime time = CivilTime::at(seconds, 0);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "-damaged-%04ld-%02d-%02d-%02d%02d%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second);
    const std::string counted = number > 1 ? "-" + std::to_string(number) : std::string();
    return path.substr(0, dot) + stamp + counted + path.substr(dot);
}

void deliver()
{
    // The presenter is called with the lock released, so it may itself set a file aside.
    auto [notices, presenter] = takeIfPresented();
    for (const DamagedFiles::Notice& notice : notices)
        presenter(notice);
}

}  // namespace

std::string DamagedFiles::setAside(const std::string& path, const std::string& what, std::string_view area)
{
    const double now = PlatformClock::current().wallSeconds();
    // A second damaged file within the same second gets a number, never the
    // first one's place (a link is refused where a name is taken).
    std::string kept;
    int result = -1;
    for (int number = 1; number < 100; ++number) {
        kept = numberedName(path, now, number);
        result = ::link(path.c_str(), kept.c_str());
        // Just a taken name is worth another number; other errors would recur. After 99 taken
        // names the failure is reported below.
        if (result == 0 || errno != EEXIST)
            break;
    }
    if (result != 0 || ::unlink(path.c_str()) != 0) {
        Diagnostics::reportFormat(Diagnostics::Level::error, area, "The %s %s is damaged and cannot be kept aside: %s",
                                  what.c_str(), path.c_str(), std::strerror(errno));
        return {};
    }
    Diagnostics::reportFormat(Diagnostics::Level::warning, area,
                              "The %s %s is damaged: it is kept as %s, and a new one is started.", what.c_str(),
                              path.c_str(), kept.c_str());
    {
        Waiting& shared = waiting();
        std::lock_guard lock(shared.mutex);
        // Queued even when nobody can present it yet, so damage found early in a run is not lost.
        shared.notices.push_back({what, kept});
    }
    deliver();
    return kept;
}

void DamagedFiles::setPresenter(Presenter presenter)
{
    {
        Waiting& shared = waiting();
        std::lock_guard lock(shared.mutex);
        shared.presenter = std::move(presenter);
    }
    // Hands over the notices that were waiting for a presenter.
    deliver();
}
