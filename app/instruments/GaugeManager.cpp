#include "app/instruments/GaugeManager.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/CATransaction.h"

GaugeManager::GaugeManager() { gaugesByKey_.reserve(32); }

void GaugeManager::registerGauge(AbstractGauge* gauge, const std::string& key)
{
    if (gauge)
        gaugesByKey_[key] = Ref<AbstractGauge>(gauge);
}

AbstractGauge* GaugeManager::gaugeForKey(const std::string& key) const
{
    const auto found = gaugesByKey_.find(key);
    return found == gaugesByKey_.end() ? nullptr : found->second.get();
}

void GaugeManager::setGaugeValue(float value, const std::string& key)
{
    if (AbstractGauge* gauge = gaugeForKey(key))
        gauge->setGaugeValue(value, key);
}

void GaugeManager::setGaugesValues(const NSDictionary* values)
{
    if (!values)
        return;
    CATransaction::begin();
    Ref<NSArray> keys = values->allKeys();
    for (std::size_t i = 0; i < keys->count(); ++i) {
        NSObject* key = keys->objectAtIndex(i).get();
        auto* name = dynamic_cast<NSString*>(key);
        Ref<NSObject> value = values->objectForKey(key);
        if (auto* number = dynamic_cast<NSNumber*>(value.get()); name && number)
            setGaugeValue(static_cast<float>(number->doubleValue()), name->text());
    }
    CATransaction::commit();
    CATransaction::flush();
}
