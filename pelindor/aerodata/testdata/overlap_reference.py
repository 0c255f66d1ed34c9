#!/usr/bin/env python3
"""Reference areas and containment, computed by shapely.

Input lines:
  circle x y w h cx cy r   -> the area of the rectangle inside the circle
  point px py x1 y1 x2 y2 ...  -> "in", "out" or "edge" for the polygon
The circle is a polygon of 400000 vertices inscribed in it; the area it
misses along an arc is below 2e-11 r^2 per radius of arc length.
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
        disc = Point(cx, cy).buffer(r, resolution=100000)
        print("%.17g" % box(x, y, x + w, y + h).intersection(disc).area)
    else:
        px, py = values[0], values[1]
        ring = list(zip(values[2::2], values[3::2]))
        polygon = Polygon(ring)
        point = Point(px, py)
        if polygon.boundary.distance(point) < 1e-12:
            print("edge")
        else:
            print("in" if polygon.contains(point) else "out")
