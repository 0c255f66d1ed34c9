/*
 * Reads fields front to back through Take, whose first failure leaves ok false for later reads
 * too, so a run of fields can be read and ok tested once.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "terrain_engine/support/LittleEndian.h"

// A bounded cursor over a tile payload: a read past the end fails the tile.
struct PayloadReader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool ok = true;

    const uint8_t* Take(size_t n)
    {
        // Compares with what is left because at + n could wrap for a huge n; this needs at <=
        // size.
        if (!ok || n > size - at) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = data + at;
        at += n;
        return p;
    }
    uint8_t U8()
    {
        const uint8_t* p = Take(1);
        // A failed read gives 0, told from a stored 0 only by ok.
        return p ? *p : 0;
    }
    uint16_t U16()
    {
        const uint8_t* p = Take(2);
        return p ? ReadU16(p) : 0;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32()
    {
        const uint8_t* p = Take(4);
        return p ? ReadI32(p) : 0;
    }
    float F32()
    {
        const uint8_t* p = Take(4);
        return p ? ReadF32(p) : 0.0f;
    }
    const uint8_t* Rest() const { return data + at; }
    size_t Left() const { return size - at; }
};
