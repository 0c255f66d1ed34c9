#pragma once

#include <cstddef>
#include <string>

#include "app/sensors/SensorsState.h"
#include "qlx/core/BaseRef.h"

class BaseDictionary;

// The text form of the fused state that one device sends another over the
// sensors bridge: one JSON object of numbers. "ts", "gs", "tc", "vacc",
// "hacc", "lat", "lon" and "alt" are always written; "palt" while the
// pressure is valid, "as" while the airspeed is, and "yaw", "pitch", "roll",
// "slip", "acc_x", "acc_y", "acc_z" while the attitude is.
//
// The text comes from another device, so reading trusts nothing: a text is
// taken only whole, when it is an object holding the eight keys always
// written (and all seven attitude keys when it holds "yaw"), every value a
// finite number in the range it can have. Anything else changes nothing.
class SensorsStateExchange {
public:
    static std::string encode(const SensorsState& state);
    // The object read from the bytes when it passes the checks above; null otherwise.
    static BaseRef<BaseDictionary> read(const void* bytes, std::size_t length);
    // Writes a dictionary that read() gave into the state.
    static void apply(const BaseDictionary* values, SensorsState& state);
};
