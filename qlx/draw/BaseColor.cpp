/*
 * Takes components on either scale, keeps them on 0 to 255 and hands them back on 0 to 1.
 */
#include "qlx/draw/BaseColor.h"

BaseColor* BaseColor::colorWithRGBA(float red, float green, float blue, float alpha)
{
    // Nothing is rounded or clamped: 0.5 is stored as 127.5.
    return new (0) BaseColor(red * 255.0f, green * 255.0f, blue * 255.0f, alpha * 255.0f);
}

BaseColor* BaseColor::colorWithRGBA255(float red, float green, float blue, float alpha)
{
    return new (0) BaseColor(red, green, blue, alpha);
}

BaseColor* BaseColor::clearColor() { return colorWithRGBA(0, 0, 0, 0); }
BaseColor* BaseColor::whiteColor() { return colorWithRGBA(1, 1, 1, 1); }

void BaseColor::getComponents(float* red, float* green, float* blue, float* alpha) const
{
    *red = red_ / 255.0f;
    *green = green_ / 255.0f;
    *blue = blue_ / 255.0f;
    *alpha = alpha_ / 255.0f;
}

const char* BaseColor::className() const { return "BaseColor"; }

// The constructor expects the stored scale; going through colorWithRGBA would multiply by 255
// twice.
BaseColor* BaseColor::copy(int) const { return new BaseColor(red_, green_, blue_, alpha_); }
