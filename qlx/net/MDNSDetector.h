// MDNSDetector, the platform side of service discovery: it owns a
// ServicesDetector for one service type and, every 5 seconds on the run loop
// of the thread that created it, copies the detector's resolved instances
// into platform dictionaries {"name", "host", "port"} (all strings), which
// getInstancesCopy hands to any thread. The list may lag the detector's by up
// to 5 seconds; it is rebuilt only when the detector's list changed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

class ServicesDetector;

class MDNSDetector : public NSObject {
public:
    // initWithServiceType: starts the detector for the type (such as
    // "_pelin_gps._tcp"), checks once at once and schedules the check.
    explicit MDNSDetector(const NSString* serviceType);
    // Stops the timer and the detector.
    ~MDNSDetector() override;

    // The timer's action.
    void checkForAvailableServices(NSTimer* timer);
    // A copy of the list, in the order the detector resolved the instances.
    Ref<NSArray> getInstancesCopy();
    // The host and port of the instance resolved last; false when there is
    // none or its port is not one.
    bool lastInstance(std::string& host, uint16_t& port);

private:
    Ref<NSMutableArray> servicesList;
    // The hash of the detector's list when servicesList was last rebuilt.
    uint32_t servicesHash = 0;
    Ref<NSTimer> checkInstances;
    std::mutex instancesLock;
    ServicesDetector* serviceDetector;
};
