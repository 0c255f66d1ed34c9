#include "app/sensors/InputAdapterXPlanePlugin.h"

#include <gtest/gtest.h>


#include "app/sensors/SensorSourceTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"

namespace {

BaseDictionary* reply(std::initializer_list<std::pair<const char*, double>> values)
{
    auto* dictionary = new (0) BaseDictionary();
    for (const auto& [key, value] : values)
        dictionary->setObjectForCStringKey(new (0) BaseNumber(value), key);
    return dictionary;
}

}  // namespace

TEST(XPlaneCommTest, RepliesFillTheirSlotsAndKeepTheRest)
{
    BaseAutoreleasePool pool;
    int replies = 0;
    // Nothing listens there: no connection, the slots alone.
    auto comm = adoptRef(new XPlaneComm("127.0.0.1", freePort(SOCK_STREAM), [&] { ++replies; }));
    EXPECT_FALSE(comm->isConnected());
    EXPECT_EQ(comm->values().verticalSpeed, XPlaneComm::kNoValue);
    EXPECT_EQ(comm->values().airspeed, -1);

    comm->didReceiveObject(reply({{"latitude", 47.5}, {"longitude", 8.25}, {"yaw", 270}, {"fuelFlow", 0.01},
                                  {"tank1", 40}, {"engineRpm", 2400}}),
                           nullptr);
    comm->didReceiveObject(reply({{"latitude", 47.75}, {"longitude", 8.5}}), nullptr);
    comm->didReceiveObject(BaseString::stringWithCString("not a dictionary"), nullptr);
    EXPECT_EQ(replies, 2);
    const XPlaneComm::Values v = comm->values();
    EXPECT_EQ(v.latitude, 47.75);
    EXPECT_EQ(v.longitude, 8.5);
    EXPECT_EQ(v.yaw, 270) << "absent keys leave their slots";
    EXPECT_NEAR(v.engine[3], 13.2, 0.05) << "0.01 kg/s of fuel";
    EXPECT_EQ(v.engine[0], 40);
    EXPECT_EQ(v.engine[11], 2400);
    EXPECT_EQ(v.verticalSpeed, XPlaneComm::kNoValue);
}

TEST(XPlaneCommTest, TheClassIsASimulatorOffByDefault)
{
    const InputAdapterClass& c = InputAdapterXPlanePlugin::adapterClassObject();
    EXPECT_FALSE(c.defaultOn());
    EXPECT_TRUE(c.isSimulator());
    EXPECT_EQ(c.shortID(), "xplane");
}
