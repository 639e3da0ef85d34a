#!/usr/bin/env python3
"""Checks the world map's Equal Earth projection (trigonometry of our own)
against the published formulas computed here with Python's math: world_test
writes projected points, and each must lie within a tenth of a point of the
reference at worldmap.svg's scale.

usage: projection_check.py WORLD_TEST_BINARY OUTPUT_DIR
"""
import math
import os
import subprocess
import sys

A1, A2, A3, A4 = 1.340264, -0.081106, 0.000893, 0.003796


def equal_earth(lon, lat):
    lam, phi = math.radians(lon), math.radians(lat)
    theta = math.asin(math.sqrt(3) / 2 * math.sin(phi))
    t2 = theta * theta
    t6 = t2 * t2 * t2
    x = 2 * math.sqrt(3) * lam * math.cos(theta) / (3 * (9 * A4 * t6 * t2 + 7 * A3 * t6 + 3 * A2 * t2 + A1))
    y = A4 * t6 * t2 * theta + A3 * t6 * theta + A2 * t2 * theta + A1 * theta
    return x, y


def main():
    binary, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, WOSNET_WORLD_DIR=out)
    subprocess.run([binary, '--gtest_filter=WorldProjection.WritesThePointsForThePythonCheck'],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(out, 'projection.txt')) as points:
        scale = float(points.readline().split()[1])
        worst, where, count = 0.0, None, 0
        for line in points:
            lon, lat, x, y = (float(v) for v in line.split())
            rx, ry = equal_earth(lon, lat)
            error = math.hypot(x - rx, y - ry) * scale
            count += 1
            if error > worst:
                worst, where = error, (lon, lat)
    print('%d points, worst error %.3g points at %r (scale %.4g points per unit)' %
          (count, worst, where, scale))
    if count < 1000 or worst >= 0.1:
        print('FAIL: the projection is off by a tenth of a point or more')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
