// What the instrument tests share (header only, not part of the library): a
// fresh phone with its own device home and clock, its window and the English
// texts, a sensors manager of the test's own fed with scripted fixes, and
// readers of layer angles and labels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/instruments/AbstractInstrumentView.h"
#include "app/instruments/InstrumentViewController.h"
#include "kit/ui/AbstractLayer.h"
#include "app/sensors/SensorsTestSupport.h"
#include "app/testing/ScreenHarness.h"

// One scripted state of the aircraft. Angles in degrees, metres, m/s.
struct ScriptedFix {
    double latitude = 46.5, longitude = 6.6;
    double horizontalAccuracy = 10, verticalAccuracy = 15;
    double course = 0, speed = 0, altitude = 0;
    double magneticVariation = 0;
    double verticalSpeed = 0;
    bool rateOfClimbValid = true;
    bool valid = true;
};

class InstrumentTest : public ::testing::Test {
protected:
    InstrumentTest() { sensors.makeManager(); }

public:
    SensorsManager* manager() const { return sensors.manager.get(); }

    // The fix as a source would hand it over, with the displayed (smoothed)
    // values already at it.
    void fly(const ScriptedFix& f)
    {
        manager()->updateState([&](SensorsState& s) {
            s.latitude = f.latitude;
            s.longitude = f.longitude;
            s.horizontalAccuracy = f.horizontalAccuracy;
            s.verticalAccuracy = f.verticalAccuracy;
            s.isLocationValid = f.valid;
            s.course = s.lastCourse = f.course;
            s.speed = s.lastSpeed = f.speed;
            s.altitude = s.lastAltitude = f.altitude;
            s.magneticVariation = f.magneticVariation;
            s.isMagneticVariationKnown = true;
            s.verticalSpeedMPS = s.lastVertSpeed = f.verticalSpeed;
            s.isRateOfClimbValid = f.rateOfClimbValid;
        });
    }

    // A new instrument of the class on this test's manager, with the units read.
    template <class View>
    Ref<View> make(CGRect frame = CGRectMake(0, 0, 320, 320))
    {
        Ref<View> view = makeRef<View>(frame, manager());
        view->updateUnits();
        return view;
    }

    // A layer's rotation in degrees, in [0, 360).
    static double degrees(const CALayer* layer)
    {
        double d = AbstractLayer::layerRotation(layer) * 180 / M_PI;
        d = std::fmod(d + 720, 360);
        return d > 360 - 1e-6 ? 0 : d;
    }
    // The same for an expected angle.
    static double normalised(double d)
    {
        d = std::fmod(std::fmod(d, 360) + 360, 360);
        return d > 360 - 1e-6 ? 0 : d;
    }
    static std::string text(const UILabel* label) { return InstrumentSetupBar::text(label); }
    // The picture a layer shows, by its file name ("" for none).
    static bool shows(const CALayer* layer) { return layer && layer->contents() != nullptr; }

    // The instrument's screen, shown until the value goes.
    class Shown {
    public:
        Shown(Ref<AbstractInstrumentView> instrument, const char* identifier)
            : controller(InstrumentViewController::tempController())
        {
            controller->setInstrument(std::move(instrument));
            controller->setIdentifier(identifier);
            controller->viewWillAppear(false);
            controller->viewDidAppear(false);
        }
        ~Shown()
        {
            controller->viewWillDisappear(false);
            controller->viewDidDisappear(false);
        }
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;
        Ref<InstrumentViewController> controller;
    };

    // Stores a setting the way the settings screen does.
    static void setting(const char* key, long long value)
    {
        storeSetting(key, NSNumber::numberWithLongLong(value));
    }

    SensorsFixture sensors;
    // In the sensors' device home.
    ScreenHarness harness {UIDeviceProfile::phone(), &sensors.device};
};

constexpr double kKnot = 1852.0 / 3600;   // m/s
constexpr double kFoot = 1 / 3.2808399;   // m

// A waypoint record as the databases hand it out.
inline Ref<NSDictionary> waypoint(const char* id, const char* name, double latitude, double longitude)
{
    Ref<NSMutableDictionary> w = NSMutableDictionary::dictionaryWithCapacity(5);
    w->setObject(NSString::stringWithUTF8String(id), NSString::stringWithUTF8String("waypoint_id"));
    w->setObject(NSString::stringWithUTF8String(name), NSString::stringWithUTF8String("waypoint_name"));
    w->setObject(NSNumber::numberWithDouble(latitude), NSString::stringWithUTF8String("waypoint_latitude"));
    w->setObject(NSNumber::numberWithDouble(longitude), NSString::stringWithUTF8String("waypoint_longitude"));
    w->setObject(NSString::stringWithUTF8String("vor_o"), NSString::stringWithUTF8String("waypoint_symbol"));
    return w;
}
