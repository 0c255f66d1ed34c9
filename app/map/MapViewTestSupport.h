// What the map view tests share (header only, not part of the library): a
// tablet with its own device home, clock and window, a sensors manager of the
// test's own, and a map view on it laid out to the tablet's screen.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/instruments/InstrumentTestSupport.h"
#include "app/map/GPSView.h"
#include "qlx/localisation/BaseLocalizationManager.h"

inline std::string localizedText(const char* key)
{
    return localizedNSString(NSString::stringWithUTF8String(key).get())->text();
}

// A nearby waypoint of a type, its details already read.
inline Ref<NSDictionary> nearbyWaypoint(const char* identifier, long type, double latitude, double longitude)
{
    Ref<NSMutableDictionary> w = NSMutableDictionary::dictionaryWithCapacity(5);
    w->setObject(NSString::stringWithUTF8String(identifier), NSString::stringWithUTF8String("waypoint_id"));
    w->setObject(NSNumber::numberWithDouble(latitude), NSString::stringWithUTF8String("waypoint_latitude"));
    w->setObject(NSNumber::numberWithDouble(longitude), NSString::stringWithUTF8String("waypoint_longitude"));
    w->setObject(NSNumber::numberWithLongLong(type), NSString::stringWithUTF8String("waypoint_type"));
    w->setObject(NSNumber::numberWithLongLong(1), NSString::stringWithUTF8String("upToDate"));
    return w;
}

class MapViewTest : public InstrumentTest {
protected:
    MapViewTest()
    {
        harness.useDevice(UIDeviceProfile::tablet());
        dataBar = GPSDataBar::barForLayout(GPSDataBar::kTabletLayout);
        makeMap();
    }
    ~MapViewTest() override { map->setDataBar(nullptr); }

    // A new map view on the test's manager (made again by a test that
    // registers sources first), with the data bar.
    void makeMap()
    {
        if (map)
            map->setDataBar(nullptr);
        map = makeRef<GPSView>(CGRectMake(0, 0, 768, 1024), manager());
        map->layoutSubviews();
        map->setDataBar(dataBar.get());
        map->updateUnits();
    }

    // A fix at a time stamp (seconds since 1970), with the state as a source
    // hands it over.
    void flyAt(const ScriptedFix& f, double timestamp)
    {
        fly(f);
        manager()->updateState([&](SensorsState& s) { s.GPSTimestamp = timestamp; });
    }
    // A target as the waypoint lists hand it over.
    static Ref<NSDictionary> waypoint(const char* identifier, double latitude, double longitude)
    {
        Ref<NSMutableDictionary> w = NSMutableDictionary::dictionaryWithCapacity(3);
        w->setObject(NSString::stringWithUTF8String(identifier), NSString::stringWithUTF8String("waypoint_id"));
        w->setObject(NSNumber::numberWithDouble(latitude), NSString::stringWithUTF8String("waypoint_latitude"));
        w->setObject(NSNumber::numberWithDouble(longitude), NSString::stringWithUTF8String("waypoint_longitude"));
        return w;
    }
    Ref<GPSView> map;
    Ref<GPSDataBar> dataBar;
};
