#!/usr/bin/env python3
"""Reference areas and containment, computed by shapely.

Input lines:
  circle x y w h cx cy r   -> the area of the rectangle inside the circle
  point px py x1 y1 x2 y2 ...  -> "in", "out" or "edge" for the polygon
The circle is a polygon inscribed in it. What such a polygon misses along
an arc falls with the square of its vertex count, so the areas of 10000 and
20000 vertices extrapolate to the circle's (Richardson): what is left is far
below 1e-12 r^2, and the work is a small part of one fine polygon's.
"""
import sys

from shapely.geometry import Point, Polygon, box

for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    values = [float(v) for v in words[1:]]
    if words[0] == "circle":
        x, y, w, h, cx, cy, r = values
        rectangle = box(x, y, x + w, y + h)
        coarse, fine = (rectangle.intersection(Point(cx, cy).buffer(r, resolution=quarter)).area
                        for quarter in (2500, 5000))
        print("%.17g" % ((4 * fine - coarse) / 3))
    else:
        px, py = values[0], values[1]
        ring = list(zip(values[2::2], values[3::2]))
        polygon = Polygon(ring)
        point = Point(px, py)
        if polygon.boundary.distance(point) < 1e-12:
            print("edge")
        else:
            print("in" if polygon.contains(point) else "out")
