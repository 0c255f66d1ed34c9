#include "qlx/net/MDnsWrapper.h"

#include <mutex>

namespace {

// Recursive: the destructor runs inside releaseShared.
std::recursive_mutex& sharedLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Guarded by sharedLock.
MDnsWrapper* sharedInstance = nullptr;

}  // namespace

MDnsWrapper* MDnsWrapper::sharedWrapper()
{
    std::lock_guard<std::recursive_mutex> guard(sharedLock());
    if (sharedInstance)
        return retain(sharedInstance);
    sharedInstance = new MDnsWrapper();
    (void)sharedInstance->loadFunctions();  // isLoaded tells
    return sharedInstance;
}

void MDnsWrapper::releaseShared(MDnsWrapper* wrapper)
{
    if (!wrapper)
        return;
    std::lock_guard<std::recursive_mutex> guard(sharedLock());
    release(wrapper);
}

MDnsWrapper::~MDnsWrapper()
{
    std::lock_guard<std::recursive_mutex> guard(sharedLock());
    if (sharedInstance == this)
        sharedInstance = nullptr;
    functions_ = {};
    loaded_ = false;
}

const char* MDnsWrapper::className() const
{
    return "MDnsWrapper";
}

bool MDnsWrapper::loadFunctions()
{
    if (loaded_)
        return true;
    functions_.DNSServiceBrowse = dnssdBrowse;
    functions_.DNSServiceResolve = dnssdResolve;
    functions_.DNSServiceProcessResult = dnssdProcessResult;
    functions_.DNSServiceRefSockFD = dnssdRefSocket;
    functions_.DNSServiceRefDeallocate = dnssdRefDeallocate;
    functions_.DNSServiceRegister = dnssdRegister;
    functions_.TXTRecordGetLength = txtRecordLength;
    functions_.TXTRecordGetBytesPtr = txtRecordBytes;
    functions_.TXTRecordSetValue = txtRecordSetValue;
    functions_.TXTRecordCreate = txtRecordCreate;
    functions_.TXTRecordDeallocate = txtRecordDeallocate;
    loaded_ = true;
    return true;
}
