// DNSSDRegistration, a published service: its registry file exists from
// publish until the handle is destroyed.
#pragma once

#include <string>

#include "platform/dnssd/DNSSDEntry.h"
#include "platform/dnssd/DNSSDService.h"

class DNSSDRegistration : public DNSSDService {
public:
    DNSSDRegistration(DNSSDEntry entry, DNSSDRegisterReply reply, void* context);
    ~DNSSDRegistration() override;

    // Writes the entry into the registry folder.
    DNSSDError publish(const std::string& folder);

    int socket() const override { return ready_.get(); }

protected:
    // The reply confirms the publication.
    DNSSDError deliverResult() override;

private:
    const DNSSDEntry entry_;
    const DNSSDRegisterReply reply_;
    void* const context_;
    FileDescriptor ready_;
    std::string path_;
};
