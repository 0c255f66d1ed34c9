#include "pelindor/flights/FlightTracking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pelindor/services/ServicesTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseNumber.h"

namespace {

// 2023-11-14T22:13:20Z, a whole second.
constexpr double kDeparture = 1700000000;

struct Fix {
    double time;  // seconds after kDeparture
    double course;
    double speed;
};

long long numberAt(const BaseDictionary* dictionary, const char* key)
{
    auto* value = dynamic_cast<BaseNumber*>(BaseDictionary::objectForCStringKey(dictionary, key));
    EXPECT_NE(value, nullptr) << key;
    return value ? value->longLongValue() : -1;
}

class FlightTrackingTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.ok());
        useServices(fake);
        store->setBoolForKey(true, baseString(FlightTracking::kTrackingEnabledKey));
        client = newClient(0);
        tracker = adoptRef(new FlightTracking(client.get(), store.get()));
    }
    void TearDown() override { awaitOperations(tracker.get()); }

    // Queued operations hold their tracker; this test's reference is let go
    // only once they ran, so that the tracker ends on the test's thread.
    static void awaitOperations(const FlightTracking* tracking)
    {
        EXPECT_TRUE(eventually([&] { return !tracking || tracking->retainCount() == 1; }));
    }

    // Posts a position as the sensors manager does.
    static void post(BaseDictionary* position)
    {
        NotificationCenter::defaultCenter()->postNotification(baseString(FlightTracking::kPositionNotification),
                                                              position, nullptr, nullptr);
    }
    static void post(const Fix& fix)
    {
        BaseAutoreleasePool fixPool;
        auto* position = new (0) BaseDictionary();
        position->setObjectForCStringKey(new (0) BaseNumber(46.5), "latitude");
        position->setObjectForCStringKey(new (0) BaseNumber(7.5), "longitude");
        position->setObjectForCStringKey(new (0) BaseNumber(1500.0), "altitude");
        position->setObjectForCStringKey(new (0) BaseNumber(fix.course), "true_course");
        position->setObjectForCStringKey(new (0) BaseNumber(fix.speed), "ground_speed");
        position->setObjectForCStringKey(new (0) BaseNumber(kDeparture + fix.time), "timestamp");
        post(position);
    }
    // Straight and level every 1.25 s, from `from` up to `to` seconds.
    static void cruise(double from, double to)
    {
        for (double t = from; t <= to; t += 1.25)
            post(Fix {t, 90, 50});
    }

    // Waits until the fake has received `count` calls of the method.
    bool awaitCalls(const char* method, std::size_t count)
    {
        return pumpUntil([&] { return fake.calls(method).size() >= count; });
    }
    // The uploads after the first `skip`, each as the times of its points.
    std::vector<std::vector<double>> uploads(std::size_t skip = 0) const
    {
        std::vector<std::vector<double>> found;
        const auto calls = fake.calls("add_locations");
        for (std::size_t i = skip; i < calls.size(); ++i) {
            found.emplace_back();
            auto* points = dynamic_cast<BaseArray*>(
                BaseDictionary::objectForCStringKey(FakeServices::parameters(calls[i].get()), "points"));
            for (BaseObject* point : BaseArray::Iterator(points))
                found.back().push_back(
                    static_cast<double>(numberAt(static_cast<BaseDictionary*>(point), "ts")) - kDeparture);
        }
        return found;
    }
    // Ends the flight and waits for its closing; the points of every upload since `skip`, flattened.
    std::vector<double> closeAndCollect(std::size_t skip)
    {
        const std::size_t closings = fake.calls("close_flight").size();
        tracker->closeFlight();
        EXPECT_TRUE(awaitCalls("close_flight", closings + 1));
        std::vector<double> all;
        for (const auto& upload : uploads(skip))
            all.insert(all.end(), upload.begin(), upload.end());
        return all;
    }
    std::vector<std::string> pelinIds() const
    {
        std::vector<std::string> ids;
        for (const auto& call : fake.calls("get_aircraft_flight"))
            ids.push_back(textOf(BaseDictionary::stringForCStringKey(FakeServices::parameters(call.get()), "pelin_id",
                                                                     nullptr)));
        return ids;
    }

    FakeServices fake;
    BaseRef<OnlineServicesDiscovery> client;
    BaseRef<FlightTracking> tracker;
};

TEST_F(FlightTrackingTest, RecordsPositionsByTheTimeTurnAndSpeedRules)
{
    struct Case {
        const char* name;
        std::vector<Fix> fixes;
        std::vector<double> recorded;
    };
    std::vector<Fix> straight;
    for (double t = 0; t <= 150; t += 1.25)
        straight.push_back({t, 90, 50});
    const std::vector<Case> cases = {
        {"straight at constant speed: one point a minute", straight, {0, 60, 120}},
        {"a turn of 5 degrees after 5 s, above 2.5 m/s",
         {{0, 90, 30}, {3, 100, 30}, {5, 95, 30}, {8, 99, 30}, {10, 99, 30}, {13, 100, 30}},
         {0, 5, 13}},
        {"the same turns at 2.5 m/s", {{0, 0, 2.5}, {5, 90, 2.5}, {10, 180, 2.5}, {15, 270, 2.5}}, {0}},
        {"a turn across north", {{0, 358, 30}, {5, 2, 30}, {10, 3, 30}}, {0, 10}},
        {"speed changes of 15 % or more of the last recorded speed",
         {{0, 90, 20}, {5, 90, 22.9}, {10, 90, 24}, {12, 90, 30}, {15, 90, 20}}, {0, 10, 15}},
        {"after a recorded speed of 0: any speed is a change, 0 is none",
         {{0, 90, 0}, {5, 90, 1}, {10, 90, 0}, {15, 90, 0}, {20, 90, 0}}, {0, 5, 10}},
        {"nothing within 5 s, however sharp", {{0, 90, 30}, {4.9, 270, 90}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = fake.calls("add_locations").size();
        (void)tracker->startFlight(baseString(c.name));
        for (const Fix& fix : c.fixes)
            post(fix);
        EXPECT_EQ(closeAndCollect(before), c.recorded);
    }
}

TEST_F(FlightTrackingTest, UploadsEveryNinetySecondsOfPositionTimeAndClosesAfterTheLast)
{
    EXPECT_FALSE(tracker->startFlight(baseString("F-90")));
    // The first position is recorded and its upload queued at once.
    cruise(0, 0);
    ASSERT_TRUE(awaitCalls("add_locations", 1));
    cruise(1.25, 88.75);
    cruise(90, 90);
    ASSERT_TRUE(awaitCalls("add_locations", 2));
    cruise(91.25, 178.75);
    EXPECT_EQ(fake.calls("add_locations").size(), 2u);
    cruise(180, 200);
    ASSERT_TRUE(awaitCalls("add_locations", 3));
    tracker->closeFlight();
    ASSERT_TRUE(awaitCalls("close_flight", 1));
    EXPECT_EQ(uploads(), (std::vector<std::vector<double>> {{0}, {60}, {120, 180}}));

    // The closing comes after the last upload, and both use one remote flight.
    const std::string record = fake.recordText();
    EXPECT_LT(record.rfind("add_locations"), record.find("close_flight"));
    EXPECT_EQ(pelinIds(), std::vector<std::string> {"F-90"});
}

TEST_F(FlightTrackingTest, PointsAreScaledAndTruncatedTowardZero)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> position;
        std::vector<std::pair<const char*, long long>> point;
    };
    const std::vector<Case> cases = {
        {"fractions dropped",
         {{"latitude", 47.123456789}, {"longitude", 8.98765}, {"altitude", 1234.9}, {"true_course", 359.99},
          {"ground_speed", 12.3456}, {"timestamp", kDeparture + 0.999}},
         {{"lat", 471234}, {"lon", 89876}, {"alt", 1234}, {"tc", 359}, {"gs", 1234}, {"ts", 1700000000}}},
        {"toward zero below zero",
         {{"latitude", -33.00009}, {"longitude", -8.98765}, {"altitude", -0.9}, {"true_course", 0.5},
          {"ground_speed", 0.019}, {"timestamp", kDeparture + 60.5}},
         {{"lat", -330000}, {"lon", -89876}, {"alt", 0}, {"tc", 0}, {"gs", 1}, {"ts", 1700000060}}},
        {"missing values read as 0",
         {{"timestamp", kDeparture + 121}},
         {{"lat", 0}, {"lon", 0}, {"alt", 0}, {"tc", 0}, {"gs", 0}, {"ts", 1700000121}}},
    };
    (void)tracker->startFlight(baseString("F-truncate"));
    for (const Case& c : cases) {
        auto* position = new (0) BaseDictionary();
        for (const auto& [key, value] : c.position)
            position->setObjectForCStringKey(new (0) BaseNumber(value), key);
        post(position);
    }
    tracker->closeFlight();
    ASSERT_TRUE(awaitCalls("close_flight", 1));
    std::vector<BaseDictionary*> sent;
    const auto calls = fake.calls("add_locations");
    for (const auto& call : calls)
        for (BaseObject* point : BaseArray::Iterator(dynamic_cast<BaseArray*>(
                 BaseDictionary::objectForCStringKey(FakeServices::parameters(call.get()), "points"))))
            sent.push_back(static_cast<BaseDictionary*>(point));
    ASSERT_EQ(sent.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(sent[i]->count(), 6u);
        for (const auto& [key, expected] : cases[i].point)
            EXPECT_EQ(numberAt(sent[i], key), expected) << key;
    }
}

TEST_F(FlightTrackingTest, WithTrackingOffNothingIsSampledYetTheFlightIsClosed)
{
    tracker->setTrackingEnabled(false);
    (void)tracker->startFlight(baseString("F-off"));
    cruise(0, 100);
    tracker->closeFlight();
    ASSERT_TRUE(awaitCalls("close_flight", 1));
    EXPECT_TRUE(fake.calls("add_locations").empty());
    EXPECT_EQ(pelinIds(), std::vector<std::string> {"F-off"});

    // Back on, the next flight is sampled again.
    tracker->setTrackingEnabled(true);
    (void)tracker->startFlight(baseString("F-on"));
    cruise(0, 0);
    EXPECT_TRUE(awaitCalls("add_locations", 1));
}

TEST_F(FlightTrackingTest, StartingAnotherFlightEndsTheCurrentOneFirst)
{
    tracker->setAircraft(baseString("HB-KOF"), baseString("Diamond"), baseString("DA40"), nullptr);
    (void)tracker->startFlight(baseString("A"));
    cruise(0, 0);
    ASSERT_TRUE(awaitCalls("add_locations", 1));
    // Recorded at 60 s, waiting for the upload at 90 s.
    cruise(1.25, 61.25);
    (void)tracker->startFlight(baseString("B"));
    ASSERT_TRUE(awaitCalls("close_flight", 1));
    EXPECT_EQ(uploads(), (std::vector<std::vector<double>> {{0}, {60}}));

    // B starts afresh: its first position goes at once to a remote flight of its own.
    cruise(0, 0);
    ASSERT_TRUE(awaitCalls("add_locations", 3));
    EXPECT_EQ(pelinIds(), (std::vector<std::string> {"A", "B"}));
    const auto aircraft = dynamic_cast<BaseDictionary*>(BaseDictionary::objectForCStringKey(
        FakeServices::parameters(fake.calls("get_aircraft_flight")[0].get()), "aircraft"));
    EXPECT_EQ(textOf(BaseDictionary::stringForCStringKey(aircraft, "identifier", nullptr)), "HB-KOF");
    EXPECT_EQ(textOf(BaseDictionary::stringForCStringKey(aircraft, "model", nullptr)), "DA40");
    EXPECT_EQ(textOf(BaseDictionary::stringForCStringKey(aircraft, "type", nullptr)), "ACFT");

    // The current flight's id again: closed, then continued under a new remote flight.
    (void)tracker->startFlight(baseString("B"));
    ASSERT_TRUE(awaitCalls("close_flight", 2));
    cruise(0, 0);
    ASSERT_TRUE(awaitCalls("add_locations", 4));
    EXPECT_EQ(pelinIds(), (std::vector<std::string> {"A", "B", "B"}));
}

TEST_F(FlightTrackingTest, PositionsOfAFailedUploadGoWithTheNextOne)
{
    // The services answer only from the second schema request on.
    FakeServices failingOnce({"--fail-schema", "1"});
    ASSERT_TRUE(failingOnce.ok());
    useServices(failingOnce);
    auto otherClient = newClient(0);
    auto retrying = adoptRef(new FlightTracking(otherClient.get(), store.get()));
    (void)retrying->startFlight(baseString("F-retry"));
    cruise(0, 0);
    cruise(1.25, 88.75);
    // The first upload failed; the next one carries its point too.
    cruise(90, 90);
    ASSERT_TRUE(pumpUntil([&] { return failingOnce.calls("add_locations").size() == 1; }));
    const auto points = dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(
        FakeServices::parameters(failingOnce.calls("add_locations")[0].get()), "points"));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 2u);
    EXPECT_EQ(numberAt(static_cast<BaseDictionary*>(points->objectAtIndex(0)), "ts"), 1700000000);
    EXPECT_EQ(numberAt(static_cast<BaseDictionary*>(points->objectAtIndex(1)), "ts"), 1700000060);
    retrying->closeFlight();
    ASSERT_TRUE(pumpUntil([&] { return failingOnce.calls("close_flight").size() == 1; }));
    EXPECT_EQ(failingOnce.calls("add_locations").size(), 1u);
    awaitOperations(retrying.get());
}

TEST_F(FlightTrackingTest, UploadsWaitBehindTheLoginAndStartReportsIt)
{
    FakeServices retrying({"--account", "pilot:s3cret", "--fail-schema", "1"});
    ASSERT_TRUE(retrying.ok());
    useServices(retrying, "pilot", "s3cret");
    auto loggingIn = newClient(1);
    auto waiting = adoptRef(new FlightTracking(loggingIn.get(), store.get()));
    (void)waiting->startFlight(baseString("F-login"));
    // The first upload is queued behind the login, which fails once first.
    cruise(0, 0);
    ASSERT_TRUE(pumpUntil([&] { return retrying.calls("add_locations").size() == 1; }));
    const std::string record = retrying.recordText();
    EXPECT_LT(record.find("auth_login"), record.find("add_locations"));
    EXPECT_TRUE(loggingIn->isLoggedIn());
    EXPECT_TRUE(waiting->startFlight(baseString("F-next")));
    ASSERT_TRUE(pumpUntil([&] { return retrying.calls("close_flight").size() == 1; }));
    awaitOperations(waiting.get());
}

}  // namespace
