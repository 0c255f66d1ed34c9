#!/usr/bin/env python3
"""Checks a corridor union against shapely's, for the briefing's tests.

Reads JSON from the file named by the first argument:
  {"legs": [outline, ...], "union": [outline, ...], "probes": [[x, y], ...]}
where an outline is a list of [x, y] points. The legs are united by shapely;
the union given is read with the even-odd rule over its outlines (as the
polygon class reads it). Prints JSON: the areas of both, the area of their
symmetric difference, shapely's outline count (exteriors and holes), and
whether shapely's union holds each probe.
"""

import json
import sys

from shapely.geometry import Point, Polygon
from shapely.ops import unary_union


def outlines_of(geometry):
    parts = getattr(geometry, "geoms", [geometry])
    return sum(1 + len(part.interiors) for part in parts if not part.is_empty)


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        data = json.load(source)
    expected = unary_union([Polygon(leg) for leg in data["legs"]])
    given = None
    for outline in data["union"]:
        shape = Polygon(outline).buffer(0)
        given = shape if given is None else given.symmetric_difference(shape)
    print(json.dumps({
        "area": expected.area,
        "given_area": given.area if given is not None else 0.0,
        "difference_area": expected.symmetric_difference(given).area if given is not None else expected.area,
        "outlines": outlines_of(expected),
        "inside": [expected.contains(Point(x, y)) for x, y in data["probes"]],
    }))


if __name__ == "__main__":
    main()
