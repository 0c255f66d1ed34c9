#pragma once

#include "qlx/core/BaseObject.h"

// A colour of four components kept on the scale 0 to 255.
class BaseColor : public BaseObject {
public:
    BaseColor(float red, float green, float blue, float alpha) : alpha_(alpha), red_(red), green_(green), blue_(blue) {}

    // Components 0 to 1; stored times 255.
    static BaseColor* colorWithRGBA(float red, float green, float blue, float alpha);
    // Components 0 to 255, stored as given.
    static BaseColor* colorWithRGBA255(float red, float green, float blue, float alpha);
    static BaseColor* clearColor();
    static BaseColor* whiteColor();

    // The components divided by 255.
    void getComponents(float* red, float* green, float* blue, float* alpha) const;

    const char* className() const override;
    BaseColor* copy(int depth) const override;

private:
    float alpha_, red_, green_, blue_;
};
