#!/usr/bin/env python3
"""Where a leg's great circle runs inside an outline, computed by shapely.

Input lines: lon1 lat1 lon2 lat2 then the outline's corners (lon lat ...).
The great circle from the first point to the second, extended to the
fractions -0.15 ... 1.15, is densified (16384 pieces, by spherical linear
interpolation of unit vectors) and cut with the outline; each piece inside
prints as "start end" in fractions of the leg, on one line, all pieces of a
leg separated by blanks ("none" when there is no piece).
"""
import bisect
import math
import sys

from shapely.geometry import LineString, Polygon

FIRST, LAST, PIECES = -0.15, 1.15, 16384


def vector(lon, lat):
    lon, lat = math.radians(lon), math.radians(lat)
    return (math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))


def point(a, b, omega, f):
    sa, sb = math.sin((1 - f) * omega) / math.sin(omega), math.sin(f * omega) / math.sin(omega)
    x, y, z = (sa * a[i] + sb * b[i] for i in range(3))
    return (math.degrees(math.atan2(y, x)), math.degrees(math.atan2(z, math.hypot(x, y))))


for line in sys.stdin:
    values = [float(v) for v in line.split()]
    if not values:
        continue
    a, b = vector(values[0], values[1]), vector(values[2], values[3])
    omega = math.acos(max(-1.0, min(1.0, sum(a[i] * b[i] for i in range(3)))))
    fractions = [FIRST + (LAST - FIRST) * k / PIECES for k in range(PIECES + 1)]
    points = [point(a, b, omega, f) for f in fractions]
    leg = LineString(points)
    # Lengths along the densified line back to fractions of the leg, piece by piece.
    along = [0.0]
    for p, q in zip(points, points[1:]):
        along.append(along[-1] + math.hypot(q[0] - p[0], q[1] - p[1]))

    def fraction(distance):
        k = min(max(bisect.bisect_right(along, distance) - 1, 0), PIECES - 1)
        t = (distance - along[k]) / (along[k + 1] - along[k])
        return fractions[k] + t * (fractions[k + 1] - fractions[k])

    outline = Polygon(list(zip(values[4::2], values[5::2])))
    inside = leg.intersection(outline)
    parts = getattr(inside, "geoms", [inside])
    pieces = []
    for part in parts:
        if part.is_empty or part.length == 0:
            continue
        ends = [leg.project(p) for p in (part.boundary.geoms[0], part.boundary.geoms[-1])]
        pieces.append(sorted(fraction(e) for e in ends))
    pieces.sort()
    print(" ".join("%.9f %.9f" % (s, e) for s, e in pieces) if pieces else "none")
