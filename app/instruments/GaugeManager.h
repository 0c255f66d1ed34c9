#pragma once

#include <string>
#include <unordered_map>

#include "app/instruments/AbstractGauge.h"
#include "platform/foundation/NSDictionary.h"

// Routes values to the gauges registered under text keys. One gauge may serve
// several keys; a later registration under a key replaces the earlier one.
// The manager retains its gauges. Main thread only.
class GaugeManager : public NSObject {
public:
    GaugeManager();

    void registerGauge(AbstractGauge* gauge, const std::string& key);
    // The gauge under the key; nil for a key nobody registered.
    AbstractGauge* gaugeForKey(const std::string& key) const;
    // To the gauge under the key, with the key; nothing for an unknown key.
    void setGaugeValue(float value, const std::string& key);
    // Each number under its text key, in one layer transaction; entries of
    // other kinds are skipped.
    void setGaugesValues(const NSDictionary* values);

private:
    std::unordered_map<std::string, Ref<AbstractGauge>> gaugesByKey_;
};
