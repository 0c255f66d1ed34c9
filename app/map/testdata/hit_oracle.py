#!/usr/bin/python3
"""The map's pick geometry, answered with Shapely from a table of lines.

    S id x y            a symbol at (x, y), overlay points
    T x y               a tap: prints "T" and the symbols within 25 points, nearest first
    B x y rows w h      a bubble for `rows` results clicked at (x, y) in a view of
                        w x h points: prints "B" and the side (0 below, 1 above,
                        2 right, 3 left) whose 200-point-wide frame overlaps the
                        view most, the earlier side on a tie
"""
import sys

from shapely.geometry import Point, box

RADIUS = 25
WIDTH, GAP, ROW, MARGIN = 200, 4, 40, 16

symbols = []
for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    if fields[0] == "S":
        symbols.append((fields[1], Point(float(fields[2]), float(fields[3]))))
    elif fields[0] == "T":
        tap = Point(float(fields[1]), float(fields[2]))
        near = sorted((tap.distance(p), name) for name, p in symbols if tap.distance(p) < RADIUS)
        print(" ".join(["T"] + [name for _, name in near]))
    elif fields[0] == "B":
        x, y, rows, w, h = float(fields[1]), float(fields[2]), int(fields[3]), float(fields[4]), float(fields[5])
        height = rows * ROW + 2 * MARGIN
        frames = [
            box(x - WIDTH / 2, y + GAP, x + WIDTH / 2, y + GAP + height),
            box(x - WIDTH / 2, y - GAP - height, x + WIDTH / 2, y - GAP),
            box(x + GAP, y - height / 2, x + GAP + WIDTH, y + height / 2),
            box(x - GAP - WIDTH, y - height / 2, x - GAP, y + height / 2),
        ]
        view = box(0, 0, w, h)
        areas = [f.intersection(view).area for f in frames]
        best = max(range(4), key=lambda side: (areas[side], -side))
        print("B %d" % best)
