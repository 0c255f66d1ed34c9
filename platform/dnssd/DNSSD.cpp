#include "platform/dnssd/DNSSD.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/dnssd/DNSSDBrowser.h"
#include "platform/dnssd/DNSSDEntry.h"
#include "platform/dnssd/DNSSDRegistration.h"
#include "platform/dnssd/DNSSDRegistry.h"
#include "platform/dnssd/DNSSDResolver.h"

namespace {

constexpr std::size_t kMaximumHostLength = 255;

// Hands a handle that opened well to the caller.
template <class Service>
DNSSDError handOver(DNSSDRef* ref, std::unique_ptr<Service> service, DNSSDError error)
{
    if (error == kDNSSDNoError)
        *ref = service.release();
    return error;
}

}  // namespace

DNSSDError dnssdRegister(DNSSDRef* ref, DNSSDFlags, uint32_t, const char* name, const char* type,
                         const char* domain, const char* host, uint16_t port, uint16_t txtLength,
                         const void* txtRecord, DNSSDRegisterReply reply, void* context)
{
    if (!ref)
        return kDNSSDBadParameter;
    *ref = nullptr;
    const std::optional<std::string> normalizedType = DNSSDEntry::normalizedType(type);
    if (!DNSSDEntry::isValidName(name) || !normalizedType || (txtLength && !txtRecord) ||
        (host && (!*host || std::strlen(host) > kMaximumHostLength)))
        return kDNSSDBadParameter;

    DNSSDEntry entry;
    entry.pid = getpid();
    entry.name = name;
    entry.type = *normalizedType;
    entry.domain = DNSSDEntry::normalizedDomain(domain);
    entry.host = host ? host : "localhost";
    entry.port = ntohs(port);
    if (txtLength)
        entry.txt.assign(static_cast<const char*>(txtRecord), txtLength);
    auto registration = std::make_unique<DNSSDRegistration>(std::move(entry), reply, context);
    const DNSSDError error = registration->publish(DNSSDRegistry::folder());
    return handOver(ref, std::move(registration), error);
}

DNSSDError dnssdBrowse(DNSSDRef* ref, DNSSDFlags, uint32_t, const char* type, const char* domain,
                       DNSSDBrowseReply reply, void* context)
{
    if (!ref)
        return kDNSSDBadParameter;
    *ref = nullptr;
    const std::optional<std::string> normalizedType = DNSSDEntry::normalizedType(type);
    if (!normalizedType)
        return kDNSSDBadParameter;
    auto browser = std::make_unique<DNSSDBrowser>(DNSSDRegistry::folder(), *normalizedType,
                                                  DNSSDEntry::normalizedDomain(domain), reply, context);
    const DNSSDError error = browser->open();
    return handOver(ref, std::move(browser), error);
}

DNSSDError dnssdResolve(DNSSDRef* ref, DNSSDFlags, uint32_t interfaceIndex, const char* name, const char* type,
                        const char* domain, DNSSDResolveReply reply, void* context)
{
    if (!ref)
        return kDNSSDBadParameter;
    *ref = nullptr;
    const std::optional<std::string> normalizedType = DNSSDEntry::normalizedType(type);
    if (!DNSSDEntry::isValidName(name) || !normalizedType)
        return kDNSSDBadParameter;
    auto resolver = std::make_unique<DNSSDResolver>(DNSSDRegistry::folder(), interfaceIndex, name, *normalizedType,
                                                    DNSSDEntry::normalizedDomain(domain), reply, context);
    const DNSSDError error = resolver->open();
    return handOver(ref, std::move(resolver), error);
}

DNSSDError dnssdProcessResult(DNSSDRef ref)
{
    return ref ? ref->processResult() : kDNSSDBadParameter;
}

int dnssdRefSocket(DNSSDRef ref)
{
    return ref ? ref->socket() : -1;
}

void dnssdRefDeallocate(DNSSDRef ref)
{
    delete ref;
}
