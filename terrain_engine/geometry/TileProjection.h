#pragma once

// View-volume tests of points and tile shapes. Matrices are 4 x 4 floats,
// column-major: the projection P and a tile's model-view M.

// Outcodes: x < -1, x > 1, y < -1, y > 1, z < -1, z > 1 (w = 0: the four of x
// and y and the near one set). True when the point is inside.
bool ProjectPoint(const float projection[16], const float modelView[16], const float point[3], unsigned char out[6]);
// The point (x, y, 0) with the four outcodes of x and y.
bool ProjectFlatPoint(const float projection[16], const float modelView[16], float x, float y, unsigned char out[4]);
// Clip coordinates (x, y, z divided by w, then w); true inside a 10 % side margin.
bool ProjectTopoPoint(const float projection[16], const float modelView[16], const float point[3], float clip[4]);
// The eye-space depth of the point is 0 or below.
bool IsInFrontOfCamera(const float modelView[16], const float point[3]);

// A shape given by its corners: not visible when all lie behind the eye or all
// beyond one and the same plane of the view volume.
bool AreCornersVisible(const float projection[16], const float modelView[16], const float (*corners)[3], int count);
// A flat rectangle (+-halfX, +-halfY, 0): not visible when all four corners lie
// beyond one and the same edge of the screen.
bool IsFlatRectVisible(const float projection[16], const float modelView[16], float halfX, float halfY);
