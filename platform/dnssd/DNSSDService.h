// DNSSDService, the handle behind one DNS-SD operation (see DNSSD.h).
#pragma once

#include "platform/dnssd/DNSSD.h"
#include "platform/posix/FileDescriptor.h"

class DNSSDService {
public:
    virtual ~DNSSDService() = default;
    DNSSDService(const DNSSDService&) = delete;
    DNSSDService& operator=(const DNSSDService&) = delete;

    // Readable while a result is waiting.
    virtual int socket() const = 0;
    // Blocks until the socket is readable, then delivers the result.
    DNSSDError processResult();

protected:
    DNSSDService() = default;
    virtual DNSSDError deliverResult() = 0;

    // An event descriptor that is readable from the start, for operations
    // whose one result is ready at once; consumeReadyEvent takes it back.
    static FileDescriptor makeReadyEvent();
    static void consumeReadyEvent(int descriptor);
};
