#include "pelindor/sensors/JSONPluginReply.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"

namespace {

struct KeyNames {
    const char* timestamp;
    const char *latitude, *longitude, *altitude, *speed, *course;
    const char *airspeed, *pressureAltitude;
    const char *roll, *pitch, *yaw;
};

constexpr KeyNames kPluginKeys {nullptr,     "loc_lat",  "loc_lon",      "loc_alt",  "gnd_speed",   "true_course",
                                "air_speed", "pressure_alt", "att_roll", "att_pitch", "true_heading"};
constexpr KeyNames kFsxKeys {"ts", "lat", "lon", "alt", "gs", "tc", "as", "palt", "roll", "pitch", "yaw"};

// Reads the named numbers into their fields; false when one is there but is
// not a finite number.
bool readNumbers(const BaseDictionary* reply, std::initializer_list<std::pair<const char*, double*>> fields)
{
    for (const auto& [key, field] : fields) {
        BaseObject* value = reply->objectForCStringKey(key);
        if (!value) {
            *field = 0;
            continue;
        }
        const auto* number = dynamic_cast<const BaseNumber*>(value);
        if (!number || !std::isfinite(number->doubleValue()))
            return false;
        *field = number->doubleValue();
    }
    return true;
}

}  // namespace

std::optional<JSONPluginReply::Values> JSONPluginReply::read(std::string_view text, Keys keys)
{
    BaseAutoreleasePool pool;
    const auto source = BaseRef<BaseString>::adopt(BaseString::newWithText(text.data(), static_cast<uint32_t>(text.size())));
    const auto* reply = dynamic_cast<const BaseDictionary*>(parseJson(source.get()));
    if (!reply)
        return std::nullopt;

    const KeyNames& names = keys == Keys::fsx ? kFsxKeys : kPluginKeys;
    Values values;
    if (names.timestamp && !readNumbers(reply, {{names.timestamp, &values.timestamp}}))
        return std::nullopt;
    if (reply->objectForCStringKey(names.latitude)) {
        values.hasLocation = true;
        if (!readNumbers(reply, {{names.latitude, &values.latitude},
                                 {names.longitude, &values.longitude},
                                 {names.altitude, &values.altitude},
                                 {names.speed, &values.speed},
                                 {names.course, &values.course}}))
            return std::nullopt;
    }
    if (reply->objectForCStringKey(names.airspeed)) {
        values.hasPressure = true;
        if (!readNumbers(reply, {{names.airspeed, &values.airspeed}, {names.pressureAltitude, &values.pressureAltitude}}))
            return std::nullopt;
    }
    if (reply->objectForCStringKey(names.roll)) {
        values.hasAttitude = true;
        if (!readNumbers(reply, {{names.pitch, &values.pitch}, {names.roll, &values.roll}, {names.yaw, &values.yaw}}))
            return std::nullopt;
    }
    return values;
}
