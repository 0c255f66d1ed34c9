#include "qlx/net/MDNSDetector.h"

#include <cstdlib>

#include "platform/foundation/NSMutableDictionary.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/net/ServicesDetector.h"

namespace {

constexpr double kCheckInterval = 5.0;
constexpr std::size_t kListCapacity = 10;

}  // namespace

MDNSDetector::MDNSDetector(const NSString* serviceType) : servicesList(NSMutableArray::arrayWithCapacity(kListCapacity))
{
    BaseAutoreleasePool pool;
    auto* type = new BaseString(serviceType ? serviceType->UTF8String() : "");
    serviceDetector = new ServicesDetector(type);
    BaseObject::release(type);
    // Without DNS-SD nothing is detected, which the checks below show.
    (void)serviceDetector->start();
    checkForAvailableServices(nullptr);
    // Not owning: the destructor invalidates the timer first.
    checkInstances = NSTimer::scheduledTimerWithTimeInterval(kCheckInterval, true,
                                                             [this](NSTimer* timer) { checkForAvailableServices(timer); });
}

MDNSDetector::~MDNSDetector()
{
    checkInstances->invalidate();
    std::lock_guard<std::mutex> guard(instancesLock);
    serviceDetector->stop();
    BaseObject::release(serviceDetector);
}

void MDNSDetector::checkForAvailableServices(NSTimer*)
{
    BaseAutoreleasePool pool;
    BaseArray* instances = serviceDetector->instancesCopy();
    const uint32_t hash = instances->hash();
    if (hash == servicesHash)
        return;
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(kListCapacity);
    for (BaseObject* item : BaseArray::Iterator(instances)) {
        const auto* instance = static_cast<const BaseDictionary*>(item);
        BaseString* host = instance->stringForCStringKey("mdns_host", nullptr);
        BaseString* port = instance->stringForCStringKey("mdns_port", nullptr);
        if (!host || !port)
            continue;
        Ref<NSMutableDictionary> service = NSMutableDictionary::dictionaryWithCapacity(3);
        service->setObject(nsStringFromBaseString(instance->stringForCStringKey("mdns_service_name", nullptr), false),
                           NSString::stringWithUTF8String("name"));
        service->setObject(nsStringFromBaseString(host, false), NSString::stringWithUTF8String("host"));
        service->setObject(nsStringFromBaseString(port, false), NSString::stringWithUTF8String("port"));
        list->addObject(service);
    }
    std::lock_guard<std::mutex> guard(instancesLock);
    servicesList = list;
    servicesHash = hash;
}

Ref<NSArray> MDNSDetector::getInstancesCopy()
{
    std::lock_guard<std::mutex> guard(instancesLock);
    Ref<NSMutableArray> copy = NSMutableArray::arrayWithCapacity(servicesList->count());
    for (std::size_t i = 0; i < servicesList->count(); ++i)
        copy->addObject(servicesList->objectAtIndex(i));
    return copy;
}

bool MDNSDetector::lastInstance(std::string& host, uint16_t& port)
{
    Ref<NSArray> services = getInstancesCopy();
    if (services->count() == 0)
        return false;
    auto* last = dynamic_cast<NSDictionary*>(services->objectAtIndex(services->count() - 1).get());
    auto text = [&](const char* key) -> std::string {
        auto* value = last ? dynamic_cast<NSString*>(last->objectForKey(NSString::stringWithUTF8String(key).get()).get())
                           : nullptr;
        return value ? value->UTF8String() : "";
    };
    host = text("host");
    const long number = std::strtol(text("port").c_str(), nullptr, 10);
    if (host.empty() || number <= 0 || number > 65535)
        return false;
    port = static_cast<uint16_t>(number);
    return true;
}
