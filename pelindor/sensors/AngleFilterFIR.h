#pragma once

#include "pelindor/sensors/AverageFilterFIR.h"

// Moving average of angles in degrees across the 0/360 seam: the window holds
// a continuous (unwrapped) sequence, each new angle taken within 180° of the
// newest one, and only the average is folded into [0, 360). A course crossing
// from 359° to 1° thus averages near 0°, never near 180°.
class AngleFilterFIR : public AverageFilterFIR {
public:
    explicit AngleFilterFIR(uint8_t count);
    const char* className() const override;

    // After a reset the newest stored sample still anchors the unwrapping; it
    // only chooses the multiple of 360 the window starts from.
    void add(double degrees) override;
};
