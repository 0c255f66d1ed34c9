#pragma once

#include <functional>
#include <mutex>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

class SensorsManager;

// The peer session through which the sensors manager serves its state to a
// second device while the setting "enableGPSBridge" is on. The bridge's own
// area provides the session by installing a factory.
class SensorsBridgeSession : public NSObject {
public:
    using Factory = std::function<Ref<SensorsBridgeSession>(SensorsManager* peersDelegate)>;

    // Starts serving (session mode server).
    virtual void setup() = 0;
    // Ends the session before it is let go.
    virtual void destroy() = 0;

    // A new server session for the manager; nil while no factory is installed.
    static Ref<SensorsBridgeSession> makeServerSession(SensorsManager* peersDelegate);
    static void setFactory(Factory factory);

private:
    static std::mutex factoryMutex_;
    static Factory factory_;
};
