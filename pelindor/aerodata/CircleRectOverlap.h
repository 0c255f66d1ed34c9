// The area of the part of a circle that lies inside an axis-aligned
// rectangle, all values in the same plane units; 0 when they do not meet.
#pragma once

double circleRectOverlapArea(double x, double y, double width, double height, double centerX, double centerY,
                             double radius);
