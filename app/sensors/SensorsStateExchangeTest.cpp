#include "app/sensors/SensorsStateExchange.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"

namespace {

const char kComplete[] = R"({"ts": 1700000000.5, "gs": 51.25, "tc": 271, "vacc": -1, "hacc": 4.5,
    "lat": 46.5123456789012, "lon": -6.25, "alt": 1200, "palt": 1150, "as": 55,
    "yaw": 268, "pitch": 3.5, "roll": -12, "slip": 0.1, "acc_x": 0.01, "acc_y": -0.2, "acc_z": 1.02})";

std::set<std::string> keysOf(const std::string& text)
{
    BaseAutoreleasePool pool;
    auto* values = dynamic_cast<BaseDictionary*>(parseJson(BaseString::stringWithCString(text.c_str())));
    std::set<std::string> keys;
    if (!values)
        return keys;
    BaseTypedArray<BaseString>* names = values->allKeys();
    for (uint32_t i = 0; i < names->count(); ++i)
        keys.insert(names->objectAtIndex(i)->cString());
    return keys;
}

BaseRef<BaseDictionary> read(const std::string& text)
{
    return SensorsStateExchange::read(text.data(), text.size());
}

// The complete text with one key's value replaced, or the key dropped when the value is empty.
std::string withValue(const std::string& key, const std::string& value)
{
    std::string text = kComplete;
    const std::size_t start = text.find("\"" + key + "\"");
    const std::size_t end = text.find_first_of(",}", start);
    text.replace(start, end - start, value.empty() ? "\"unused\": 0" : "\"" + key + "\": " + value);
    return text;
}

TEST(SensorsStateExchangeTest, WritesTheEightKeysAlwaysAndTheRestWhileValid)
{
    SensorsState state;
    state.latitude = 46.5123456789012;
    state.longitude = -6.25;
    state.GPSTimestamp = 1700000000.5;
    EXPECT_EQ(keysOf(SensorsStateExchange::encode(state)),
              (std::set<std::string> {"ts", "gs", "tc", "vacc", "hacc", "lat", "lon", "alt"}));

    state.isPressureValid = state.isAirspeedValid = state.isAttitudeValid = true;
    state.calibratedAirPressureAltitude = 1150;
    state.airspeed = 55;
    state.magneticHeading = 268;
    state.roll = -12;
    state.accelerationZ = 1.02;
    const std::string text = SensorsStateExchange::encode(state);
    EXPECT_EQ(keysOf(text).size(), 17u);

    // What one side writes the other reads back whole, to the last digit the text carries.
    SensorsState received;
    BaseRef<BaseDictionary> values = read(text);
    ASSERT_TRUE(values);
    SensorsStateExchange::apply(values.get(), received);
    EXPECT_DOUBLE_EQ(received.latitude, state.latitude);
    EXPECT_DOUBLE_EQ(received.GPSTimestamp, state.GPSTimestamp);
    EXPECT_EQ(received.calibratedAirPressureAltitude, 1150);
    EXPECT_EQ(received.magneticHeading, 268);
    EXPECT_EQ(received.roll, -12);
    EXPECT_EQ(received.accelerationZ, 1.02);
    EXPECT_TRUE(received.isLocationValid && received.isPressureValid && received.isAirspeedValid &&
                received.isAttitudeValid);
}

TEST(SensorsStateExchangeTest, RefusesAnythingButAWholeStateOfSaneNumbers)
{
    const char* const alwaysWritten[] = {"ts", "gs", "tc", "vacc", "hacc", "lat", "lon", "alt"};
    std::vector<std::pair<std::string, std::string>> cases = {
        {"an array", "[1, 2, 3]"},
        {"garbage", "not json at all"},
        {"an empty object", "{}"},
        {"a number", "42"},
        {"nothing", ""},
        {"a cut text", std::string(kComplete).substr(0, 60)},
        {"a text value", withValue("lat", "\"46.5\"")},
        {"a null value", withValue("gs", "null")},
        {"an object value", withValue("alt", "{\"m\": 3}")},
        {"not a number", withValue("lat", "nan")},
        {"an infinity", withValue("lon", "inf")},
        {"latitude past the pole", withValue("lat", "90.0001")},
        {"longitude past the antimeridian", withValue("lon", "-180.5")},
        {"a negative time", withValue("ts", "-5")},
        {"a course past 360", withValue("tc", "361")},
        {"pressure altitude out of range", withValue("palt", "1e9")},
        {"airspeed not finite", withValue("as", "-inf")},
        {"yaw without pitch", withValue("pitch", "")},
        {"yaw without acceleration", withValue("acc_z", "")},
        {"roll out of range", withValue("roll", "400")},
    };
    for (const char* key : alwaysWritten)
        cases.emplace_back(std::string("without ") + key, withValue(key, ""));
    ASSERT_TRUE(read(kComplete));
    for (const auto& [name, text] : cases)
        EXPECT_FALSE(read(text)) << name << ": " << text;
}

TEST(SensorsStateExchangeTest, OptionalPartsFollowTheSenderAndAttitudeStaysWhenAbsent)
{
    SensorsState receiver;
    receiver.isPressureValid = receiver.isAirspeedValid = receiver.isAttitudeValid = true;
    receiver.pitch = 7;
    receiver.roll = 8;
    receiver.trueHeading = 90;
    receiver.isHeadingValid = true;
    // Only the eight keys, an unknown accuracy and a boolean for a number.
    BaseRef<BaseDictionary> values = read(R"({"ts": 1, "gs": true, "tc": 0, "vacc": -1, "hacc": -1,
        "lat": 1, "lon": 2, "alt": 3, "extra": "ignored"})");
    ASSERT_TRUE(values);
    SensorsStateExchange::apply(values.get(), receiver);
    EXPECT_TRUE(receiver.isLocationValid);
    EXPECT_EQ(receiver.speed, 1);
    EXPECT_EQ(receiver.horizontalAccuracy, -1);
    EXPECT_FALSE(receiver.isPressureValid);
    EXPECT_FALSE(receiver.isAirspeedValid);
    EXPECT_TRUE(receiver.isAttitudeValid);
    EXPECT_EQ(receiver.pitch, 7);
    EXPECT_EQ(receiver.roll, 8);

    // Attitude in the text: the magnetic heading is written, the true one left alone.
    values = read(kComplete);
    ASSERT_TRUE(values);
    SensorsStateExchange::apply(values.get(), receiver);
    EXPECT_EQ(receiver.magneticHeading, 268);
    EXPECT_EQ(receiver.trueHeading, 90);
    EXPECT_TRUE(receiver.isHeadingValid);
    EXPECT_EQ(receiver.pitch, 3.5);
}

}  // namespace
