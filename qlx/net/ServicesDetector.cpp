#include "qlx/net/ServicesDetector.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/net/MDnsWrapper.h"

namespace {

// How long the thread waits for a browse result before looking at its flag.
constexpr int kWaitMilliseconds = 3000;

bool hostResolves(const char* host)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0)
        return false;
    freeaddrinfo(found);
    return true;
}

}  // namespace

ServicesDetector::ServicesDetector(BaseString* serviceType)
    : BaseThread(true),
      instances_(new BaseArray()),
      instancesByName_(new BaseDictionary()),
      serviceType_(retain(serviceType))
{
}

ServicesDetector::~ServicesDetector()
{
    stop();
    release(instances_);
    release(instancesByName_);
    release(serviceType_);
}

const char* ServicesDetector::className() const
{
    return "ServicesDetector";
}

bool ServicesDetector::start()
{
    if (isStarted() || !serviceType_)
        return false;
    MDnsWrapper::releaseShared(wrapper_);
    browse_ = nullptr;
    wrapper_ = MDnsWrapper::sharedWrapper();
    if (!wrapper_)
        return false;
    if (wrapper_->functions().DNSServiceBrowse(&browse_, 0, 0, serviceType_->cString(), nullptr, browseReply, this) !=
        kDNSSDNoError)
        return false;
    wake_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    return wake_.isValid() && BaseThread::start();
}

bool ServicesDetector::stop()
{
    BaseThread::stop();
    if (wrapper_ && wrapper_->isLoaded()) {
        if (browse_)
            wrapper_->functions().DNSServiceRefDeallocate(browse_);
        browse_ = nullptr;
        MDnsWrapper::releaseShared(wrapper_);
        wrapper_ = nullptr;
    }
    return true;
}

void ServicesDetector::willStop()
{
    const uint64_t one = 1;
    while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

BaseArray* ServicesDetector::instancesCopy()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return autorelease(instances_->copy(1));
}

void ServicesDetector::run()
{
    const MDnsWrapper::Functions& dnssd = wrapper_->functions();
    const int browseSocket = dnssd.DNSServiceRefSockFD(browse_);
    while (isRunning()) {
        BaseAutoreleasePool pool;
        pollfd waits[2] = {{browseSocket, POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        const int ready = poll(waits, 2, kWaitMilliseconds);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0 || waits[1].revents)
            continue;  // the loop's condition decides
        if (!(waits[0].revents & POLLIN) || dnssd.DNSServiceProcessResult(browse_) != kDNSSDNoError)
            break;
    }
}

void ServicesDetector::browseReply(DNSSDRef, DNSSDFlags flags, uint32_t interfaceIndex, DNSSDError error,
                                   const char* name, const char*, const char* domain, void* context)
{
    if (!context || error != kDNSSDNoError || !name)
        return;
    auto* detector = static_cast<ServicesDetector*>(context);
    if (flags & kDNSSDFlagAdd)
        detector->resolveInstance(name, interfaceIndex, domain);
    else
        detector->removeInstance(name);
}

void ServicesDetector::resolveInstance(const char* name, uint32_t interfaceIndex, const char* domain)
{
    const MDnsWrapper::Functions& dnssd = wrapper_->functions();
    auto* instance = new BaseDictionary();
    auto* nameString = new (0) BaseString(name);
    instance->setObjectForCStringKey(nameString, "mdns_service_name");

    DNSSDRef resolve = nullptr;
    DNSSDError error =
        dnssd.DNSServiceResolve(&resolve, 0, interfaceIndex, name, serviceType_->cString(), domain, resolveReply, instance);
    if (error == kDNSSDNoError)
        error = dnssd.DNSServiceProcessResult(resolve);
    if (error == kDNSSDNoError && instance->objectForCStringKey("mdns_host")) {
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            if (!instancesByName_->objectForKey(nameString)) {
                instancesByName_->setObjectForKey(instance, nameString);
                instances_->addObject(instance);
            }
        }
        postListChanged();
    }
    release(instance);
    if (resolve)
        dnssd.DNSServiceRefDeallocate(resolve);
}

void ServicesDetector::resolveReply(DNSSDRef, DNSSDFlags, uint32_t, DNSSDError error, const char*,
                                    const char* hostTarget, uint16_t port, uint16_t, const unsigned char*,
                                    void* context)
{
    if (error != kDNSSDNoError || !context || !hostTarget || !hostResolves(hostTarget))
        return;
    auto* instance = static_cast<BaseDictionary*>(context);
    instance->setCStringForCStringKey(hostTarget, "mdns_host");
    instance->setObjectForCStringKey(BaseString::stringWithFormat("%d", static_cast<int>(ntohs(port))), "mdns_port");
}

void ServicesDetector::removeInstance(const char* name)
{
    auto* nameString = new (0) BaseString(name);
    // Only this thread changes the collections, so the look-up needs no lock.
    if (BaseObject* instance = instancesByName_->objectForKey(nameString)) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        instances_->removeObject(instance);
        instancesByName_->removeObjectForKey(nameString);
    }
    postListChanged();
}

void ServicesDetector::postListChanged()
{
    auto* data = new BaseDictionary();
    data->setObjectForCStringKey(serviceType_, "type");
    data->setObjectForCStringKey(instancesCopy(), "services");
    BaseEventLoop::mainLoop()->postMessage(BaseString::constantString("MDNS_SERVICES_LIST_CHANGED"), data, this, 0);
    release(data);
}
