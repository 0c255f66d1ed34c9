#include "app/instruments/HSIView.h"
#include "app/instruments/InstrumentTestSupport.h"
#include "app/instruments/SpeedMeterView.h"
#include "app/instruments/VariometerView.h"
#include "pelindor/instruments/DialScales.h"

namespace {

// The whole chain: a source handing over fixes on the sensors thread, the
// manager's main-thread timers posting, and shown instruments following.
class InstrumentFeedTest : public ::testing::Test {
protected:
    InstrumentFeedTest()
    {
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(2);
        list->addObject(sourceEntry("InputAdapterAHRS_G_MINI", true, false));
        list->addObject(sourceEntry("InputAdapterSystemGPS", false, true));
        storeSetting("locationSources", list);
        sensors.makeManager();
    }

    template <class View>
    Ref<View> make()
    {
        Ref<View> view = makeRef<View>(CGRectMake(0, 0, 320, 320), sensors.manager.get());
        return view;
    }

    SensorsFixture sensors;
    FakeAdapterClass& source = sensors.addSource("InputAdapterAHRS_G_MINI");
};

TEST_F(InstrumentFeedTest, ASourceOnTheSensorsThreadDrivesTheShownInstruments)
{
    Ref<SpeedMeterView> speed = make<SpeedMeterView>();
    Ref<VariometerView> vario = make<VariometerView>();
    Ref<HSIView> hsi = make<HSIView>();
    InstrumentTest::Shown shownSpeed(speed, "Speed"), shownVario(vario, "Variometer"), shownHSI(hsi, "HSI");

    sensors.start();
    source.adapter()->connect(true);
    for (int second = 0; second < 8; ++second) {
        source.adapter()->deliver([second](SensorsState& s) {
            s.latitude = 46.5 + second * 0.001;
            s.longitude = 6.6;
            s.horizontalAccuracy = 5;
            s.verticalAccuracy = 8;
            s.isLocationValid = true;
            s.speed = 100 * kKnot;
            s.course = 90;
            s.altitude = 1000;
        });
        sensors.run(1.0);
    }
    EXPECT_NEAR(InstrumentTest::degrees(speed->speedNeedle()), 144, 1.0);
    EXPECT_EQ(InstrumentSetupBar::text(speed->speedLabel()), "GS");
    const double top = 90 - sensors.manager->magneticVariation();
    EXPECT_NEAR(InstrumentTest::degrees(hsi->ringLayer()), InstrumentTest::normalised(360 - top), 1.0);
    EXPECT_TRUE(std::isfinite(InstrumentTest::degrees(vario->varioNeedle())));
}

}  // namespace
