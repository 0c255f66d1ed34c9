// ServicesDetector, the browser of one DNS-SD service type: its thread
// follows the instances that appear and leave, resolves each new one to its
// host and port, and keeps the list of resolved instances.
//
// An instance is a BaseDictionary of "mdns_service_name", "mdns_host" and
// "mdns_port" (the port as decimal text). After each resolution and each
// removal "MDNS_SERVICES_LIST_CHANGED" goes through the event loop (so
// observers hear it on the main thread) with the data {"type", "services"}
// and the detector as sender.
//
// The thread looks at its stop flag at least every 3 seconds; stop wakes it
// at once.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/dnssd/DNSSD.h"
#include "platform/posix/FileDescriptor.h"
#include "qlx/core/BaseObject.h"
#include "qlx/thread/BaseThread.h"

class BaseArray;
class BaseDictionary;
class BaseString;
class MDnsWrapper;

class ServicesDetector : public BaseObject, public BaseThread {
public:
    // serviceType: a full registration type such as "_pelin_gps._tcp" (retained).
    explicit ServicesDetector(BaseString* serviceType);
    ~ServicesDetector() override;

    const char* className() const override;

    // Begins browsing and starts the thread. False when already started, or
    // when the browse or the thread cannot begin.
    [[nodiscard]] bool start();
    // Stops the thread (waiting for it) and ends browsing; true.
    bool stop();
    // The current instance dictionaries in the order they were resolved, a
    // new pool-owned array.
    BaseArray* instancesCopy();

protected:
    void run() override;
    void willStop() override;

private:
    static void browseReply(DNSSDRef ref, DNSSDFlags flags, uint32_t interfaceIndex, DNSSDError error,
                            const char* name, const char* type, const char* domain, void* context);
    static void resolveReply(DNSSDRef ref, DNSSDFlags flags, uint32_t interfaceIndex, DNSSDError error,
                             const char* fullName, const char* hostTarget, uint16_t port, uint16_t txtLength,
                             const unsigned char* txtRecord, void* context);
    void resolveInstance(const char* name, uint32_t interfaceIndex, const char* domain);
    void removeInstance(const char* name);
    void postListChanged();

    // Guards the two collections, which change only on the thread.
    std::recursive_mutex lock_;
    MDnsWrapper* wrapper_ = nullptr;
    BaseArray* instances_;
    BaseDictionary* instancesByName_;
    BaseString* serviceType_;
    DNSSDRef browse_ = nullptr;
    // Readable when the thread is to look at its stop flag.
    FileDescriptor wake_;
};
