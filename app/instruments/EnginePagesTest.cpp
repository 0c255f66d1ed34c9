#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <typeinfo>
#include <thread>

#include "app/instruments/EngineIndicatorsManFFView.h"
#include "app/instruments/EngineIndicatorsRPMView.h"
#include "app/instruments/EngineMFLayer.h"
#include "app/instruments/EngineRPMLayer.h"
#include "app/instruments/InstrumentSetupBar.h"
#include "app/instruments/InstrumentTestSupport.h"
#include "app/instruments/InstrumentViewController.h"
#include "app/sensors/SensorsTestSupport.h"
#include "app/testing/SnapshotFolder.h"

namespace {

using EngineParams = SensorsState::EngineParams;

// Records every value that reaches it, by key.
class RecordingGauge : public AbstractGauge {
public:
    void setGaugeValue(float value, const std::string& key) override { received.emplace_back(key, value); }
    std::vector<std::pair<std::string, float>> received;
};

// Both pages on a phone-sized view, reading a manager of their own.
class EnginePagesTest : public ::testing::Test {
protected:
    void setRecord(const EngineParams& ep)
    {
        sensors.manager->updateState([&](SensorsState& state) { state.ep = ep; });
    }

    static EngineParams running()
    {
        EngineParams ep;
        ep.isValid = true;
        ep.fuelTank1 = 0.8;
        ep.fuelTank2 = 0.45;
        ep.manifoldPressure = 24.5;
        ep.fuelFlow = 11.2;
        ep.oilPressure = 62;
        ep.oilTemp = 185;
        ep.CHT = 380;
        ep.EGT = 1320;
        ep.fuelPressure = 28;
        ep.batteryAmps = 12;
        ep.batteryVolts = 14.1;
        ep.engineRpm = 2350;
        return ep;
    }

    SensorsFixture sensors;
    SensorsManager* manager = [this] {
        sensors.makeManager();
        return sensors.manager.get();
    }();
    Ref<EngineIndicatorsManFFView> manFF = makeRef<EngineIndicatorsManFFView>(CGRectMake(0, 0, 320, 420), manager);
    Ref<EngineIndicatorsRPMView> rpm = makeRef<EngineIndicatorsRPMView>(CGRectMake(0, 0, 320, 420), manager);
};

TEST_F(EnginePagesTest, TheRecordReachesTheGaugesOfThePageShown)
{
    setRecord(running());
    manFF->updateDisplay(nullptr);
    EXPECT_EQ(manFF->fuelTanks(), nullptr) << "no layers before the page is shown";
    manFF->setupLayers();
    auto* mf = static_cast<EngineMFLayer*>(manFF->panel());
    EXPECT_EQ(mf->manFFLayer()->manValue()->string(), "24.5 PSI");
    EXPECT_EQ(mf->manFFLayer()->ffValue()->string(), "11.2 Gal/h");
    EXPECT_FLOAT_EQ(mf->exhaustGazTemperature()->currentValue(), 1320);
    // Tank 1 is the right tank.
    EXPECT_FLOAT_EQ(manFF->fuelTanks()->rightBarRect().size.width, 185 * 0.8f);
    EXPECT_FLOAT_EQ(manFF->fuelTanks()->leftBarRect().size.width, 185 * 0.45f);

    rpm->setupLayers();
    auto* second = static_cast<EngineRPMLayer*>(rpm->panel());
    EXPECT_EQ(second->rpmLayer()->rpmValue()->string(), "2350");
    EXPECT_FLOAT_EQ(second->batVolts()->currentValue(), 14.1f);

    EngineParams next = running();
    next.engineRpm = 2600;
    setRecord(next);
    rpm->updateCourse(nullptr);
    EXPECT_EQ(second->rpmLayer()->rpmValue()->string(), "2600");
}

TEST_F(EnginePagesTest, WithoutASourceEveryValueReadsDash)
{
    rpm->setupLayers();
    auto* panel = static_cast<EngineRPMLayer*>(rpm->panel());
    EXPECT_EQ(panel->rpmLayer()->rpmValue()->string(), "-");
    EXPECT_EQ(panel->bottomValue()->string(), "-");
    for (ArcGaugeLayer* corner : {panel->topLeft(), panel->bottomLeft(), panel->topRight(), panel->bottomRight()})
        EXPECT_FALSE(corner->hasValue());
    EXPECT_FALSE(rpm->fuelTanks()->leftNoValueLabel()->isHidden());
    EXPECT_EQ(rpm->fuelTanks()->gaugeWarning()->mode(), 0);
}

TEST_F(EnginePagesTest, APageIsHostedWithoutASetupBar)
{
    for (EngineIndicatorsView* page : std::initializer_list<EngineIndicatorsView*>{manFF.get(), rpm.get()}) {
        Ref<InstrumentViewController> controller = InstrumentViewController::tempController();
        controller->setInstrument(Ref<AbstractInstrumentView>(page));
        EXPECT_EQ(page->setupView(), nullptr);
        for (const Ref<UIView>& view : controller->secondaryInstrumentsView()->subviews())
            EXPECT_EQ(dynamic_cast<InstrumentSetupBar*>(view.get()), nullptr);
        // What the round base writes into a bar goes nowhere.
        page->setWaypoint(waypoint("LSGG", "Geneva", 46.23, 6.11));
        EXPECT_EQ(page->poiName(), nullptr);
    }
}

TEST_F(EnginePagesTest, ShownAgainThePageKeepsItsLayers)
{
    manFF->setupLayers();
    CircleAndArcsGauge* panel = manFF->panel();
    FuelTanksLayer* tanks = manFF->fuelTanks();
    const std::size_t layers = manFF->layer()->sublayers().size();
    manFF->cleanLayers();
    manFF->setupLayers();
    EXPECT_EQ(manFF->panel(), panel);
    EXPECT_EQ(manFF->fuelTanks(), tanks);
    EXPECT_EQ(manFF->layer()->sublayers().size(), layers);
    // Fitted to 320 points and placed on the page.
    EXPECT_DOUBLE_EQ(panel->frame().size.width * panel->affineTransform().a, 320);
    EXPECT_DOUBLE_EQ(panel->position().y, 0.4 * 420);
    EXPECT_DOUBLE_EQ(tanks->position().y, 0.85 * 420);
}

// The sensors thread writes whole records while the page reads: every batch
// the page sends comes from one record.
TEST_F(EnginePagesTest, APageNeverSendsATornRecord)
{
    manFF->setupLayers();
    Ref<RecordingGauge> recorder = makeRef<RecordingGauge>();
    for (const EngineReadings::Reading& reading : EngineReadings::manifoldPage(running()))
        manFF->manager()->registerGauge(recorder.get(), reading.key);
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::thread writer([&] {
        for (int n = 1; !stop; n = n % 1000 + 1, ++written) {
            EngineParams ep;
            ep.isValid = true;
            ep.fuelTank1 = ep.fuelTank2 = ep.manifoldPressure = ep.fuelFlow = ep.oilPressure = ep.oilTemp = ep.CHT =
                ep.EGT = n;
            setRecord(ep);
        }
    });
    // Reads while the writer is busy: a few thousand records go by.
    while (written == 0)
        std::this_thread::yield();
    const int until = written + 5000;
    int torn = 0, batches = 0;
    for (; (written < until || batches < 200) && torn == 0; ++batches) {
        recorder->received.clear();
        manFF->updateDisplay(nullptr);
        const float first = recorder->received.at(0).second;
        for (const auto& [key, value] : recorder->received)
            // Before the first record every value is "no data".
            torn += value == first || (std::isnan(value) && std::isnan(first)) ? 0 : 1;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0) << "a batch mixed two records, batch " << batches;
}

// Every picture a gauge names is among the pictures the build draws: a layer
// that is neither a gauge, a text nor drawn by its gauge shows one.
TEST_F(EnginePagesTest, EveryPictureLayerHasItsPicture)
{
    std::function<void(CALayer*, int&)> check = [&](CALayer* layer, int& pictures) {
        for (const Ref<CALayer>& sublayer : layer->sublayers()) {
            CALayer* child = sublayer.get();
            if (!dynamic_cast<AbstractGauge*>(child) && !dynamic_cast<CATextLayer*>(child) && !child->delegate()) {
                EXPECT_NE(child->contents(), nullptr) << "a picture layer of " << typeid(*layer).name();
                ++pictures;
            }
            check(child, pictures);
        }
    };
    for (EngineIndicatorsView* page : {static_cast<EngineIndicatorsView*>(manFF.get()), static_cast<EngineIndicatorsView*>(rpm.get())}) {
        page->setupLayers();
        int pictures = 0;
        check(page->layer(), pictures);
        EXPECT_GT(pictures, 10);
        if (auto* dial = dynamic_cast<ManFFLayer*>(page->panel()->centralCircleGauge())) {
            EXPECT_NE(dial->contents(), nullptr) << "the dial's face";
        }
    }
}

TEST_F(EnginePagesTest, EachPageRendersToASnapshot)
{
    struct Shot {
        EngineIndicatorsView* page;
        const char* file;
        bool fed;
    };
    for (const Shot& shot : {Shot{manFF.get(), "instruments-engine-1.png", true},
                             Shot{rpm.get(), "instruments-engine-2.png", true},
                             Shot{rpm.get(), "instruments-engine-2-nodata.png", false}}) {
        EngineParams ep = shot.fed ? running() : EngineParams{};
        setRecord(ep);
        shot.page->setupLayers();
        EXPECT_TRUE(SnapshotFolder::write(shot.page, shot.file, 2)) << shot.file;
    }
}

} // namespace
