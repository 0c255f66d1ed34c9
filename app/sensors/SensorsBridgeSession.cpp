#include "app/sensors/SensorsBridgeSession.h"

std::mutex SensorsBridgeSession::factoryMutex_;
SensorsBridgeSession::Factory SensorsBridgeSession::factory_;

Ref<SensorsBridgeSession> SensorsBridgeSession::makeServerSession(SensorsManager* peersDelegate)
{
    Factory factory;
    {
        std::lock_guard lock(factoryMutex_);
        factory = factory_;
    }
    return factory ? factory(peersDelegate) : nullptr;
}

void SensorsBridgeSession::setFactory(Factory factory)
{
    std::lock_guard lock(factoryMutex_);
    factory_ = std::move(factory);
}
