#include "platform/dnssd/DNSSDBrowser.h"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/dnssd/DNSSDRegistry.h"

namespace {

constexpr time_t kRescanSeconds = 1;

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool addToPoll(int poll, int descriptor)
{
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = descriptor;
    return epoll_ctl(poll, EPOLL_CTL_ADD, descriptor, &event) == 0;
}

}  // namespace

DNSSDBrowser::DNSSDBrowser(std::string folder, std::string type, std::string domain, DNSSDBrowseReply reply,
                           void* context)
    : folder_(std::move(folder)), type_(std::move(type)), domain_(std::move(domain)), reply_(reply), context_(context)
{
}

DNSSDError DNSSDBrowser::open()
{
    if (!DNSSDRegistry::prepare(folder_))
        return kDNSSDRegistryFailure;
    watch_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    timer_.reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    events_.reset(epoll_create1(EPOLL_CLOEXEC));
    if (!watch_.isValid() || !timer_.isValid() || !events_.isValid())
        return kDNSSDRegistryFailure;
    // Publications appear by rename and leave by unlink.
    if (inotify_add_watch(watch_.get(), folder_.c_str(), IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) < 0)
        return kDNSSDRegistryFailure;
    // The first expiry at once: the first result lists what is there.
    const itimerspec period {{kRescanSeconds, 0}, {0, 1}};
    if (timerfd_settime(timer_.get(), 0, &period, nullptr) != 0 || !addToPoll(events_.get(), watch_.get()) ||
        !addToPoll(events_.get(), timer_.get()))
        return kDNSSDRegistryFailure;
    return kDNSSDNoError;
}

void DNSSDBrowser::drainEvents()
{
    alignas(inotify_event) char buffer[4096];
    while (read(watch_.get(), buffer, sizeof buffer) > 0 || errno == EINTR) {
    }
    uint64_t expirations;
    while (read(timer_.get(), &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
}

DNSSDError DNSSDBrowser::deliverResult()
{
    drainEvents();
    std::vector<std::string> present;
    for (const DNSSDEntry& entry : DNSSDRegistry::liveEntries(folder_))
        if (entry.matches(type_, domain_) && !contains(present, entry.name))
            present.push_back(entry.name);

    std::vector<std::string> previous = std::exchange(reported_, present);
    if (!reply_)
        return kDNSSDNoError;
    for (const std::string& name : previous)
        if (!contains(present, name))
            reply_(this, 0, 0, kDNSSDNoError, name.c_str(), type_.c_str(), domain_.c_str(), context_);
    for (const std::string& name : present)
        if (!contains(previous, name))
            reply_(this, kDNSSDFlagAdd, 0, kDNSSDNoError, name.c_str(), type_.c_str(), domain_.c_str(), context_);
    return kDNSSDNoError;
}
