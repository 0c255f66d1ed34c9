// The DNS-SD interface of this machine: publication, browsing and resolution
// of services among the processes of the current user, through the registry
// folder of DNSSDRegistry. It never sends anything to the network.
//
// Each operation returns a handle whose descriptor (dnssdRefSocket) turns
// readable when a result is waiting; dnssdProcessResult then delivers it
// through the operation's reply, on the calling thread. A registration's and
// a resolution's result is ready at once; a browse reports each instance that
// appears or leaves (an instance is a name; several publications of one name
// count as one). dnssdRefDeallocate ends the operation (a registration's
// service is withdrawn) and frees the handle.
#pragma once

#include <cstdint>

using DNSSDFlags = uint32_t;
// In a browse reply: the instance appeared (clear: it left).
constexpr DNSSDFlags kDNSSDFlagAdd = 2;

using DNSSDError = int32_t;
constexpr DNSSDError kDNSSDNoError = 0;
// A missing or malformed argument.
constexpr DNSSDError kDNSSDBadParameter = -1;
// A resolution found no live instance of the name.
constexpr DNSSDError kDNSSDNoSuchName = -2;
// The registry folder is unusable, or a file or descriptor could not be made.
constexpr DNSSDError kDNSSDRegistryFailure = -3;

class DNSSDService;
using DNSSDRef = DNSSDService*;

using DNSSDRegisterReply = void (*)(DNSSDRef ref, DNSSDFlags flags, DNSSDError error, const char* name,
                                    const char* type, const char* domain, void* context);
using DNSSDBrowseReply = void (*)(DNSSDRef ref, DNSSDFlags flags, uint32_t interfaceIndex, DNSSDError error,
                                  const char* name, const char* type, const char* domain, void* context);
// The port in network byte order; the TXT bytes as registered.
using DNSSDResolveReply = void (*)(DNSSDRef ref, DNSSDFlags flags, uint32_t interfaceIndex, DNSSDError error,
                                   const char* fullName, const char* hostTarget, uint16_t port, uint16_t txtLength,
                                   const unsigned char* txtRecord, void* context);

// Publishes a service. type: "_kind._tcp" or "_kind._udp" (a trailing dot is
// allowed); domain null for "local."; host null for this machine
// ("localhost"); port in network byte order. Flags and the interface are
// accepted and play no part: every service is on this machine.
DNSSDError dnssdRegister(DNSSDRef* ref, DNSSDFlags flags, uint32_t interfaceIndex, const char* name, const char* type,
                         const char* domain, const char* host, uint16_t port, uint16_t txtLength,
                         const void* txtRecord, DNSSDRegisterReply reply, void* context);
// Watches for instances of a type; the first result lists those present.
DNSSDError dnssdBrowse(DNSSDRef* ref, DNSSDFlags flags, uint32_t interfaceIndex, const char* type,
                       const char* domain, DNSSDBrowseReply reply, void* context);
// Looks up an instance's host, port and TXT record (error kDNSSDNoSuchName
// in the reply when no live publication has that name).
DNSSDError dnssdResolve(DNSSDRef* ref, DNSSDFlags flags, uint32_t interfaceIndex, const char* name,
                        const char* type, const char* domain, DNSSDResolveReply reply, void* context);
// Waits until the handle has a result, then delivers it.
DNSSDError dnssdProcessResult(DNSSDRef ref);
// -1 for null.
int dnssdRefSocket(DNSSDRef ref);
void dnssdRefDeallocate(DNSSDRef ref);
