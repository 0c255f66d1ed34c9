/*
 * Takes points through model-view and projection, divides by w and compares the result with the
 * view volume. The shape tests accept as soon as one corner is inside, and otherwise reject only
 * if the corners share an outcode. A true result for a shape therefore means it could not be ruled
 * out, not that a part of it is certainly on screen.
 */
#include "terrain_engine/geometry/TileProjection.h"

namespace {

// Element (row r, column c) is m[4 * c + r]. out must not be the same array as in.
void Multiply(const float m[16], const float in[4], float out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

void Clip(const float projection[16], const float modelView[16], const float point[3], float clip[4])
{
    const float p[4] = {point[0], point[1], point[2], 1.0f};
    float eye[4];
    Multiply(modelView, p, eye);
    Multiply(projection, eye, clip);
}

// The outcodes of clip coordinates, count 4 (x, y) or 6 (x, y, z).
bool Outcodes(const float clip[4], int count, unsigned char out[6])
{
    // Handled before the division: 0 / 0 is NaN, which fails both comparisons below and would
    // count as inside.
    if (clip[3] == 0.0f) {
        for (int i = 0; i < count; ++i)
            out[i] = i < 5 ? 1 : 0;
        return false;
    }
    bool inside = true;
    for (int i = 0; i < count; ++i) {
        // i / 2 picks the coordinate; even codes test the lower bound and odd ones the upper.
        // Exactly -1 or 1 is inside.
        float v = clip[i / 2] / clip[3];
        out[i] = i % 2 == 0 ? v < -1.0f : v > 1.0f;
        inside = inside && !out[i];
    }
    return inside;
}

// False when every point shares one set outcode.
bool SharesNoOutcode(const unsigned char (*codes)[6], int points, int count)
{
    for (int i = 0; i < count; ++i) {
        bool all = true;
        for (int p = 0; p < points && all; ++p)
            all = codes[p][i] != 0;
        if (all)
            return false;
    }
    return true;
}

}  // namespace

bool ProjectPoint(const float projection[16], const float modelView[16], const float point[3], unsigned char out[6])
{
    float clip[4];
    Clip(projection, modelView, point, clip);
    return Outcodes(clip, 6, out);
}

bool ProjectFlatPoint(const float projection[16], const float modelView[16], float x, float y, unsigned char out[4])
{
    const float point[3] = {x, y, 0.0f};
    float clip[4];
    Clip(projection, modelView, point, clip);
    return Outcodes(clip, 4, out);
}

// When w is 0 the function returns before dividing, so clip then holds the undivided x, y and z.
bool ProjectTopoPoint(const float projection[16], const float modelView[16], const float point[3], float clip[4])
{
    Clip(projection, modelView, point, clip);
    if (clip[3] == 0.0f)
        return false;
    for (int i = 0; i < 3; ++i)
        clip[i] /= clip[3];
    return clip[0] >= -1.1f && clip[0] <= 1.1f && clip[1] >= -1.1f && clip[1] <= 1.1f && clip[2] >= -1.0f
           && clip[2] <= 1.0f;
}

// Elements 2, 6, 10 and 14 form the matrix's third row, which yields eye-space z. The eye looks
// down -z, so no projection is needed.
bool IsInFrontOfCamera(const float modelView[16], const float point[3])
{
    return modelView[2] * point[0] + modelView[6] * point[1] + modelView[10] * point[2] + modelView[14] <= 0.0f;
}

bool AreCornersVisible(const float projection[16], const float modelView[16], const float (*corners)[3], int count)
{
    bool anyInFront = false;
    for (int i = 0; i < count && !anyInFront; ++i)
        anyInFront = IsInFrontOfCamera(modelView, corners[i]);
    if (!anyInFront)
        return false;
    // Room for eight corners, as a box has; count must not exceed that.
    unsigned char codes[8][6];
    for (int i = 0; i < count; ++i) {
        // Returning early leaves later rows unset, but they are read only when the loop has run to
        // its end.
        if (ProjectPoint(projection, modelView, corners[i], codes[i]))
            return true;
    }
    return SharesNoOutcode(codes, count, 6);
}

bool IsFlatRectVisible(const float projection[16], const float modelView[16], float halfX, float halfY)
{
    // Rows are six wide to suit SharesNoOutcode. Only four codes are written, so the count passed
    // below must stay 4.
    unsigned char codes[4][6];
    const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        if (ProjectFlatPoint(projection, modelView, signs[i][0] * halfX, signs[i][1] * halfY, codes[i]))
            return true;
    }
    return SharesNoOutcode(codes, 4, 4);
}
