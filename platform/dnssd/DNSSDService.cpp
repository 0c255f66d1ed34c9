/*
 * Waits for an operation's descriptor to become readable and then runs its deliverResult; an
 * eventfd serves operations whose result is ready at once.
 */
#include "platform/dnssd/DNSSDService.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>

DNSSDError DNSSDService::processResult()
{
    pollfd wait {socket(), POLLIN, 0};
    int ready;
    do {
        ready = poll(&wait, 1, -1);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return kDNSSDRegistryFailure;
    return deliverResult();
}

FileDescriptor DNSSDService::makeReadyEvent()
{
    // The counter starts at 1, so the descriptor is readable immediately.
    return FileDescriptor(eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK));
}

void DNSSDService::consumeReadyEvent(int descriptor)
{
    uint64_t count;
    // A successful read resets the counter to 0, which ends readability.
    while (read(descriptor, &count, sizeof count) < 0 && errno == EINTR) {
    }
}
