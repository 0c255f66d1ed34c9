// DNSSDResolver, the lookup of one instance's host, port and TXT record in
// the registry, made when its result is processed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dnssd/DNSSDService.h"

class DNSSDResolver : public DNSSDService {
public:
    DNSSDResolver(std::string folder, uint32_t interfaceIndex, std::string name, std::string type, std::string domain,
                  DNSSDResolveReply reply, void* context);

    DNSSDError open();
    int socket() const override { return ready_.get(); }

protected:
    // The reply carries the first live publication of the name, or
    // kDNSSDNoSuchName.
    DNSSDError deliverResult() override;

private:
    const std::string folder_;
    const uint32_t interfaceIndex_;
    const std::string name_;
    const std::string type_;
    const std::string domain_;
    const DNSSDResolveReply reply_;
    void* const context_;
    FileDescriptor ready_;
};
