#!/usr/bin/env python3
"""Reference boxes of arcs and circles, computed by shapely.

Each input line: centre_lon centre_lat radius_m start_bearing sweep_deg
(sweep positive clockwise, negative counter-clockwise, 360 for a circle).
Each output line: min_lon min_lat max_lon max_lat.

The outline is sampled every 0.01 degree of bearing in the local tangent
plane of the centre (east and north metres), each sample taken to longitude
and latitude on the sphere the system's destination points use (the
meridian radius of curvature at the centre, on the system's Earth radius);
shapely gives the box of that line.
"""
import math
import sys

from shapely.geometry import LineString

EARTH_RADIUS = 6372797.560856
E2 = 0.006694384761408399


def meridian_radius(lat):
    s = math.sin(math.radians(lat))
    return EARTH_RADIUS * (1 - E2) / (1 - E2 * s * s) ** 1.5


def to_lon_lat(lon0, lat0, east, north, radius):
    distance = math.hypot(east, north) / radius
    bearing = math.atan2(east, north)
    phi0 = math.radians(lat0)
    phi = math.asin(math.sin(phi0) * math.cos(distance) + math.cos(phi0) * math.sin(distance) * math.cos(bearing))
    dlon = math.atan2(math.sin(bearing) * math.sin(distance) * math.cos(phi0),
                      math.cos(distance) - math.sin(phi0) * math.sin(phi))
    return lon0 + math.degrees(dlon), math.degrees(phi)


for line in sys.stdin:
    if not line.strip():
        continue
    lon0, lat0, r, start, sweep = map(float, line.split())
    sphere = meridian_radius(lat0)
    steps = max(2, int(abs(sweep) / 0.01))
    points = []
    for i in range(steps + 1):
        b = math.radians(start + sweep * i / steps)
        points.append(to_lon_lat(lon0, lat0, r * math.sin(b), r * math.cos(b), sphere))
    print("%.9f %.9f %.9f %.9f" % LineString(points).bounds)
