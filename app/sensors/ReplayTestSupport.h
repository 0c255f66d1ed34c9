// What the replay tests share (header only, not part of the library): a
// started manager under the lockstep clock with the device GPS off, the real
// replay class registered, and recorded flights made up as the recorder
// gives them (values as texts).
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "app/sensors/FlightRecorderTimes.h"
#include "app/sensors/InputAdapterFlightReplay.h"
#include "app/sensors/InputAdapterRegistry.h"
#include "app/sensors/SensorsTestSupport.h"

class ReplayFixture : public SensorsFixture {
public:
    static constexpr double kStart = 1.6e9;

    ReplayFixture()
    {
        // A test of the manager may have stood a stand-in in its place.
        InputAdapterRegistry::sharedRegistry().registerClass(&InputAdapterFlightReplay::adapterClassObject());
        storeSetting("locationSources", entries({sourceEntry("InputAdapterSystemGPS", false, true)}));
        makeManager();
        replay->setManager(manager.get());
        FlightRecorderTimes times;
        times.blockOffDate = [inFlight = inFlight] {
            return *inFlight ? NSDate::dateWithTimeIntervalSinceNow(0) : Ref<NSDate>();
        };
        FlightRecorderTimes::setCurrentFlight(times);
        start();
    }
    ~ReplayFixture()
    {
        FlightRecorderTimes::setCurrentFlight({});
        replay->stopReplay();
        replay->setFlightReplaySpeedFactor(1);
        replay->setManager(nullptr);
    }
    ReplayFixture(const ReplayFixture&) = delete;
    ReplayFixture& operator=(const ReplayFixture&) = delete;

    // `count` samples `interval` seconds apart flying north at about
    // 55 m/s, each field a text as the recorder's rows hold them.
    static Ref<NSArray> flight(int count, double interval = 1, double horizontalAccuracy = 10)
    {
        Ref<NSMutableArray> samples = NSMutableArray::arrayWithCapacity(count);
        for (int i = 0; i < count; ++i)
            samples->addObject(sample(kStart + i * interval, 46 + i * interval * 0.0005, horizontalAccuracy));
        return samples;
    }
    static Ref<NSDictionary> sample(double timestamp, double latitude, double horizontalAccuracy = 10)
    {
        Ref<NSMutableDictionary> row = NSMutableDictionary::dictionaryWithCapacity(6);
        auto put = [&](const char* key, double value) {
            char text[64];
            std::snprintf(text, sizeof text, "%.6f", value);
            row->setObject(NSString::stringWithUTF8String(text), NSString::stringWithUTF8String(key));
        };
        put("timestamp", timestamp);
        put("latitude", latitude);
        put("longitude", 7.25);
        put("altitude", 900);
        put("horizontalAccuracy", horizontalAccuracy);
        put("verticalAccuracy", 15);
        return row;
    }
    // The timestamp of the sample being published.
    double playedTimestamp() const
    {
        return InputAdapterFlightReplay::sampleValue(replay->currentSampleDictionary().get(), "timestamp");
    }

    Ref<InputAdapterFlightReplay> replay = InputAdapterFlightReplay::sharedAdapter();
    // Whether the current flight has a block-off date, as the sensors thread sees it.
    std::shared_ptr<std::atomic<bool>> inFlight = std::make_shared<std::atomic<bool>>(false);
};
