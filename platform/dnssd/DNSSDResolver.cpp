/*
 * Looks up one named service in the registry and hands its host, port and TXT bytes to the reply.
 * open checks the folder and arms the ready event; the lookup itself waits until deliverResult, so
 * it sees the registry as it is at that moment.
 */
#include "platform/dnssd/DNSSDResolver.h"

#include <arpa/inet.h>

#include <utility>

#include "platform/dnssd/DNSSDRegistry.h"

DNSSDResolver::DNSSDResolver(std::string folder, uint32_t interfaceIndex, std::string name, std::string type,
                             std::string domain, DNSSDResolveReply reply, void* context)
    : folder_(std::move(folder)),
      interfaceIndex_(interfaceIndex),
      name_(std::move(name)),
      type_(std::move(type)),
      domain_(std::move(domain)),
      reply_(reply),
      context_(context)
{
}

DNSSDError DNSSDResolver::open()
{
    ready_ = makeReadyEvent();
    return ready_.isValid() && DNSSDRegistry::prepare(folder_) ? kDNSSDNoError : kDNSSDRegistryFailure;
}

DNSSDError DNSSDResolver::deliverResult()
{
    consumeReadyEvent(ready_.get());
    if (!reply_)
        return kDNSSDNoError;
    for (const DNSSDEntry& entry : DNSSDRegistry::liveEntries(folder_)) {
        // The instance name must match byte for byte, while type and domain ignore ASCII case.
        if (entry.name == name_ && entry.matches(type_, domain_)) {
            // The port goes out in network byte order. The strings and TXT bytes belong to
            // temporaries, so the reply must copy what it wants to keep.
            reply_(this, 0, interfaceIndex_, kDNSSDNoError, entry.fullName().c_str(), entry.host.c_str(),
                   htons(entry.port), static_cast<uint16_t>(entry.txt.size()),
                   reinterpret_cast<const unsigned char*>(entry.txt.data()), context_);
            return kDNSSDNoError;
        }
    }
    // A missing service is reported through the reply; the call itself still succeeds.
    reply_(this, 0, interfaceIndex_, kDNSSDNoSuchName, nullptr, nullptr, 0, 0, nullptr, context_);
    return kDNSSDNoError;
}
