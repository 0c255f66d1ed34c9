/*
 * Publishes one entry as a registry file and reports it through the reply once processResult finds
 * the ready event readable; destroying the handle removes the file.
 */
#include "platform/dnssd/DNSSDRegistration.h"

#include <utility>

#include "platform/dnssd/DNSSDRegistry.h"

DNSSDRegistration::DNSSDRegistration(DNSSDEntry entry, DNSSDRegisterReply reply, void* context)
    : entry_(std::move(entry)), reply_(reply), context_(context)
{
}

DNSSDRegistration::~DNSSDRegistration()
{
    // Without a successful publish path_ is empty, and withdraw then does nothing.
    DNSSDRegistry::withdraw(path_);
}

DNSSDError DNSSDRegistration::publish(const std::string& folder)
{
    ready_ = makeReadyEvent();
    if (!ready_.isValid() || !DNSSDRegistry::prepare(folder))
        return kDNSSDRegistryFailure;
    path_ = DNSSDRegistry::publish(folder, entry_);
    return path_.empty() ? kDNSSDRegistryFailure : kDNSSDNoError;
}

DNSSDError DNSSDRegistration::deliverResult()
{
    consumeReadyEvent(ready_.get());
    if (reply_)
        reply_(this, 0, kDNSSDNoError, entry_.name.c_str(), entry_.type.c_str(), entry_.domain.c_str(), context_);
    return kDNSSDNoError;
}
