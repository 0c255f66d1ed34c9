// MDnsWrapper, the one shared table of the DNS-SD functions that publication
// (IOSocketAbstract::publishService) and discovery (ServicesDetector) call.
// The functions are those of the machine's DNS-SD stand-in, linked directly.
//
// The wrapper lives while someone holds it: sharedWrapper hands out a
// reference, releaseShared gives it back, and the last one destroys it, so the
// next sharedWrapper builds a new one. Both take one lock, so a wrapper being
// destroyed is never handed out.
#pragma once

#include <cstdint>

#include "platform/dnssd/DNSSD.h"
#include "platform/dnssd/DNSSDTXTRecord.h"
#include "qlx/core/BaseObject.h"

class MDnsWrapper : public BaseObject {
public:
    // The functions the base library calls.
    struct Functions {
        DNSSDError (*DNSServiceBrowse)(DNSSDRef*, DNSSDFlags, uint32_t, const char*, const char*, DNSSDBrowseReply,
                                       void*);
        DNSSDError (*DNSServiceResolve)(DNSSDRef*, DNSSDFlags, uint32_t, const char*, const char*, const char*,
                                        DNSSDResolveReply, void*);
        DNSSDError (*DNSServiceProcessResult)(DNSSDRef);
        int (*DNSServiceRefSockFD)(DNSSDRef);
        void (*DNSServiceRefDeallocate)(DNSSDRef);
        DNSSDError (*DNSServiceRegister)(DNSSDRef*, DNSSDFlags, uint32_t, const char*, const char*, const char*,
                                         const char*, uint16_t, uint16_t, const void*, DNSSDRegisterReply, void*);
        uint16_t (*TXTRecordGetLength)(const DNSSDTXTRecord*);
        const void* (*TXTRecordGetBytesPtr)(const DNSSDTXTRecord*);
        DNSSDError (*TXTRecordSetValue)(DNSSDTXTRecord*, const char*, uint8_t, const void*);
        void (*TXTRecordCreate)(DNSSDTXTRecord*, uint16_t);
        void (*TXTRecordDeallocate)(DNSSDTXTRecord*);
    };

    // The shared wrapper with one reference for the caller: the existing one
    // retained, or a new one with its table loaded.
    static MDnsWrapper* sharedWrapper();
    // Gives back a reference taken with sharedWrapper (null: nothing).
    static void releaseShared(MDnsWrapper* wrapper);

    ~MDnsWrapper() override;
    const char* className() const override;

    // Fills the table (once) and sets the loaded flag; true.
    [[nodiscard]] bool loadFunctions();
    bool isLoaded() const { return loaded_; }
    const Functions& functions() const { return functions_; }

private:
    MDnsWrapper() = default;

    Functions functions_ {};
    bool loaded_ = false;
};
