/*
 * Builds 4 x 4 transforms by changing the columns of the matrix in place. Each translation,
 * scaling or rotation multiplies from the right, so the operation called last acts first on a
 * point. The axis, radian and degree variants all end in Translate, Scale or one of the three
 * cosine and sine rotations.
 */
#include "terrain_engine/geometry/EngineMatrix.h"

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"

void EngineMatrix::LoadIdentity()
{
    // In a 4 x 4 array the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0 : 0.0;
}

void EngineMatrix::Combine(int target, double a, int first, double b, int second)
{
    double column[4];
    for (int r = 0; r < 4; ++r)
        column[r] = a * m[4 * first + r] + b * m[4 * second + r];
    for (int r = 0; r < 4; ++r)
        m[4 * target + r] = column[r];
}

void EngineMatrix::Scale(int column, double s)
{
    for (int r = 0; r < 4; ++r)
        m[4 * column + r] *= s;
}

// Adds x, y and z times the first three columns to the last one. The bottom row takes part too,
// which keeps a projection matrix correct.
void EngineMatrix::Translate(double x, double y, double z)
{
    for (int r = 0; r < 4; ++r)
        m[12 + r] += x * m[r] + y * m[4 + r] + z * m[8 + r];
}

void EngineMatrix::TranslateX(double x) { Translate(x, 0, 0); }
void EngineMatrix::TranslateY(double y) { Translate(0, y, 0); }
void EngineMatrix::TranslateZ(double z) { Translate(0, 0, z); }
void EngineMatrix::ScaleX(double s) { Scale(0, s); }
void EngineMatrix::ScaleY(double s) { Scale(1, s); }
void EngineMatrix::ScaleZ(double s) { Scale(2, s); }

// The pair must be the cosine and sine of one angle, as it isn't normalised here. Column 0 is
// saved first because Combine overwrites it while column 1 still needs the old values.
void EngineMatrix::RotateZ(double c, double s)
{
    double col0[4];
    for (int r = 0; r < 4; ++r)
        col0[r] = m[r];
    Combine(0, c, 0, s, 1);
    for (int r = 0; r < 4; ++r)
        m[4 + r] = c * m[4 + r] - s * col0[r];
}

// The signs are the reverse of those in RotateZ, so that a positive quarter turn takes z to x.
void EngineMatrix::RotateY(double c, double s)
{
    double col0[4];
    for (int r = 0; r < 4; ++r)
        col0[r] = m[r];
    Combine(0, c, 0, -s, 2);
    for (int r = 0; r < 4; ++r)
        m[8 + r] = c * m[8 + r] + s * col0[r];
}

void EngineMatrix::RotateX(double c, double s)
{
    double col1[4];
    for (int r = 0; r < 4; ++r)
        col1[r] = m[4 + r];
    Combine(1, c, 1, s, 2);
    for (int r = 0; r < 4; ++r)
        m[8 + r] = c * m[8 + r] - s * col1[r];
}

void EngineMatrix::RotateZRad(double a) { RotateZ(std::cos(a), std::sin(a)); }
void EngineMatrix::RotateYRad(double a) { RotateY(std::cos(a), std::sin(a)); }
void EngineMatrix::RotateZDeg(double a) { RotateZRad(a * kDegreesToRadians); }
void EngineMatrix::RotateYDeg(double a) { RotateYRad(a * kDegreesToRadians); }
void EngineMatrix::RotateXDeg(double a)
{
    double radians = a * kDegreesToRadians;
    RotateX(std::cos(radians), std::sin(radians));
}

void EngineMatrix::LoadFloats(const float values[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
}

void EngineMatrix::StoreFloats(float values[16]) const
{
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<float>(m[i]);
}

// A w of 1 applies the translation and 0 leaves it out. The bottom row is ignored and nothing is
// divided by it. The two arrays must not overlap, since out is written while in is still being
// read.
void EngineMatrix::Transform(const float in[3], double w, float out[3]) const
{
    for (int r = 0; r < 3; ++r)
        out[r] = static_cast<float>(m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * w);
}

void EngineMatrix::TransformPoint(const float in[3], float out[3]) const { Transform(in, 1.0, out); }
void EngineMatrix::TransformVector(const float in[3], float out[3]) const { Transform(in, 0.0, out); }
