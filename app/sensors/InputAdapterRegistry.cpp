#include "app/sensors/InputAdapterRegistry.h"

#include <algorithm>

#include "app/sensors/InputAdapterAHRS_G_MINI.h"
#include "app/sensors/InputAdapterClass.h"
#include "app/sensors/InputAdapterFSXPlugin.h"
#include "app/sensors/InputAdapterFlightReplay.h"
#include "app/sensors/InputAdapterInternalIMU.h"
#include "app/sensors/InputAdapterSensorsBridge.h"
#include "app/sensors/InputAdapterSystemGPS.h"
#include "app/sensors/InputAdapterXPlanePlugin.h"

InputAdapterRegistry& InputAdapterRegistry::sharedRegistry()
{
    // Never destroyed: the sensors thread may look classes up until the process ends.
    static InputAdapterRegistry* const registry = new InputAdapterRegistry();
    return *registry;
}

InputAdapterRegistry::InputAdapterRegistry()
{
    classes_.push_back(&InputAdapterSystemGPS::adapterClassObject());
    classes_.push_back(&InputAdapterFlightReplay::adapterClassObject());
    classes_.push_back(&InputAdapterInternalIMU::adapterClassObject());
    classes_.push_back(&InputAdapterSensorsBridge::adapterClassObject());
    classes_.push_back(&InputAdapterAHRS_G_MINI::adapterClassObject());
    classes_.push_back(&InputAdapterFSXPlugin::adapterClassObject());
    classes_.push_back(&InputAdapterXPlanePlugin::adapterClassObject());
}

const InputAdapterClass* InputAdapterRegistry::classNamed(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    // The newest registration of the name stands.
    auto found = std::find_if(classes_.rbegin(), classes_.rend(),
                              [&](const InputAdapterClass* c) { return c->name() == name; });
    return found == classes_.rend() ? nullptr : *found;
}

void InputAdapterRegistry::registerClass(const InputAdapterClass* adapterClass)
{
    std::lock_guard lock(mutex_);
    std::erase(classes_, adapterClass);
    classes_.push_back(adapterClass);
}

void InputAdapterRegistry::unregisterClass(const InputAdapterClass* adapterClass)
{
    std::lock_guard lock(mutex_);
    std::erase(classes_, adapterClass);
}
