#include "app/sensors/SensorsStateExchange.h"

#include <cmath>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/io/BaseBuffer.h"

namespace {

struct Range {
    const char* key;
    double lowest, highest;
};

// What a real device can send; the accuracies and the course are -1 when unknown.
constexpr Range kAlwaysWritten[] = {
    {"ts", 0, 1e11},        {"gs", -1, 1000},      {"tc", -1, 360},       {"vacc", -1, 1e7},
    {"hacc", -1, 1e7},      {"lat", -90, 90},      {"lon", -180, 180},    {"alt", -2000, 100000},
};
constexpr Range kPressure {"palt", -2000, 100000};
constexpr Range kAirspeed {"as", 0, 1000};
constexpr Range kAttitude[] = {
    {"yaw", -360, 360}, {"pitch", -180, 180}, {"roll", -180, 180}, {"slip", -1000, 1000},
    {"acc_x", -100, 100}, {"acc_y", -100, 100}, {"acc_z", -100, 100},
};

bool has(const BaseDictionary* values, const char* key)
{
    return values->objectForCStringKey(key) != nullptr;
}

// Present, a number (booleans and integers convert), finite and in range.
bool inRange(const BaseDictionary* values, const Range& range)
{
    auto* number = dynamic_cast<const BaseNumber*>(values->objectForCStringKey(range.key));
    if (!number)
        return false;
    const double value = number->doubleValue();
    return std::isfinite(value) && value >= range.lowest && value <= range.highest;
}

double value(const BaseDictionary* values, const char* key)
{
    return values->doubleForCStringKey(key, 0);
}

}  // namespace

std::string SensorsStateExchange::encode(const SensorsState& state)
{
    BaseAutoreleasePool pool;
    auto* values = new (0) BaseDictionary();
    auto put = [values](const char* key, double number) { values->setObjectForCStringKey(new (0) BaseNumber(number), key); };
    put("ts", state.GPSTimestamp);
    put("gs", state.speed);
    put("tc", state.course);
    put("vacc", state.verticalAccuracy);
    put("hacc", state.horizontalAccuracy);
    put("lat", state.latitude);
    put("lon", state.longitude);
    put("alt", state.altitude);
    if (state.isPressureValid)
        put("palt", state.calibratedAirPressureAltitude);
    if (state.isAirspeedValid)
        put("as", state.airspeed);
    if (state.isAttitudeValid) {
        put("yaw", state.magneticHeading);
        put("pitch", state.pitch);
        put("roll", state.roll);
        put("slip", state.slip);
        put("acc_x", state.accelerationX);
        put("acc_y", state.accelerationY);
        put("acc_z", state.accelerationZ);
    }
    const BaseBuffer* text = values->serialize(BaseFormatJSON);
    return text ? std::string(text->bytes(), text->length()) : std::string();
}

BaseRef<BaseDictionary> SensorsStateExchange::read(const void* bytes, std::size_t length)
{
    if (!bytes || length == 0 || length > UINT32_MAX)
        return nullptr;
    BaseAutoreleasePool pool;
    auto buffer = adoptRef(new BaseBuffer(bytes, static_cast<uint32_t>(length)));
    auto* values = dynamic_cast<BaseDictionary*>(parseJsonBuffer(buffer.get()));
    if (!values)
        return nullptr;
    for (const Range& range : kAlwaysWritten)
        if (!inRange(values, range))
            return nullptr;
    for (const Range* range : {&kPressure, &kAirspeed})
        if (has(values, range->key) && !inRange(values, *range))
            return nullptr;
    if (has(values, "yaw"))
        for (const Range& range : kAttitude)
            if (!inRange(values, range))
                return nullptr;
    return BaseRef<BaseDictionary>::retain(values);
}

void SensorsStateExchange::apply(const BaseDictionary* values, SensorsState& state)
{
    state.GPSTimestamp = value(values, "ts");
    state.speed = value(values, "gs");
    state.course = value(values, "tc");
    state.verticalAccuracy = value(values, "vacc");
    state.horizontalAccuracy = value(values, "hacc");
    state.latitude = value(values, "lat");
    state.longitude = value(values, "lon");
    state.isLocationValid = true;
    state.altitude = value(values, "alt");
    state.isPressureValid = has(values, "palt");
    if (state.isPressureValid)
        state.calibratedAirPressureAltitude = static_cast<float>(value(values, "palt"));
    state.isAirspeedValid = has(values, "as");
    if (state.isAirspeedValid)
        state.airspeed = value(values, "as");
    // Without attitude the receiver keeps the attitude it had.
    if (!has(values, "yaw"))
        return;
    state.isAttitudeValid = true;
    state.magneticHeading = value(values, "yaw");
    state.pitch = value(values, "pitch");
    state.roll = value(values, "roll");
    state.slip = value(values, "slip");
    state.accelerationX = value(values, "acc_x");
    state.accelerationY = value(values, "acc_y");
    state.accelerationZ = value(values, "acc_z");
}
