#!/usr/bin/env python3
"""Makes src/map/world/countries-110m.txt, the world map's country outlines
and centres, from the npm package world-atlas (Natural Earth's countries,
public domain, as TopoJSON). Run once by hand; the build and the program
only read the file it writes.

  cd /tmp && npm pack world-atlas && tar xzf world-atlas-*.tgz
  tools/world_outlines.py /tmp/package src/map/world/countries-110m.txt

The outlines come from countries-110m.json: the shared arcs simplified once
(Douglas-Peucker, so that neighbours keep one border), rounded to a tenth of
a degree, rings smaller than a small area dropped (a country keeps its
largest ring), Antarctica left out. The centres come from countries-50m.json,
which also holds the countries too small for 1:110m (Singapore, Malta, ...):
the centroid of each country's largest ring, or, where that falls outside
the ring, the middle of the widest stretch of the ring along its latitude.

Each line of the output: `id lon lat` (the ISO 3166-1 numeric code and the
centre, in tenths of a degree), then one `|x y dx dy dx dy ...` per ring: its
first point and the steps to the next ones, in tenths of a degree.
"""
import json
import math
import sys

TOLERANCE = 0.05  # degrees, of the simplification
MIN_RING_AREA = 0.3  # square degrees; smaller rings are dropped
ANTARCTICA = 10
# Places without an ISO 3166 code of their own, drawn with the country that
# ISO counts them in; Kosovo under the user-assigned code that many tables use.
MERGED = {'N. Cyprus': 196, 'Somaliland': 706, 'Kosovo': 383}


def decode(topology):
    """The arcs as lists of (lon, lat): quantised and delta-coded."""
    (sx, sy), (tx, ty) = topology['transform']['scale'], topology['transform']['translate']
    arcs = []
    for arc in topology['arcs']:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def simplify(points, tolerance):
    """Douglas-Peucker, keeping both ends."""
    if len(points) < 3:
        return list(points)
    keep = [False] * len(points)
    keep[0] = keep[-1] = True
    stack = [(0, len(points) - 1)]
    while stack:
        first, last = stack.pop()
        (ax, ay), (bx, by) = points[first], points[last]
        length = math.hypot(bx - ax, by - ay)
        worst, where = -1.0, -1
        for k in range(first + 1, last):
            px, py = points[k]
            if length == 0:
                d = math.hypot(px - ax, py - ay)
            else:
                d = abs((bx - ax) * (ay - py) - (ax - px) * (by - ay)) / length
            if d > worst:
                worst, where = d, k
        if where >= 0 and worst > tolerance:
            keep[where] = True
            stack += [(first, where), (where, last)]
    return [p for p, k in zip(points, keep) if k]


def ring_points(ring, arcs):
    points = []
    for index in ring:
        arc = arcs[index] if index >= 0 else arcs[~index][::-1]
        points.extend(arc if not points else arc[1:])
    return points


def area(points):
    return 0.5 * sum(x0 * y1 - x1 * y0
                     for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))


def polygons(geometry):
    if geometry['type'] == 'Polygon':
        return [geometry['arcs']]
    return geometry['arcs']


def geometry_id(geometry):
    name = geometry.get('properties', {}).get('name', '')
    if 'id' in geometry:
        return int(geometry['id'])
    return MERGED.get(name)


def inside(points, x, y):
    result = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            result = not result
    return result


def centre(points):
    a = area(points)
    cx = sum((x0 + x1) * (x0 * y1 - x1 * y0)
             for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / (6 * a)
    cy = sum((y0 + y1) * (x0 * y1 - x1 * y0)
             for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / (6 * a)
    if inside(points, cx, cy):
        return cx, cy
    crossings = sorted(x0 + (cy - y0) * (x1 - x0) / (y1 - y0)
                       for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])
                       if (y0 > cy) != (y1 > cy))
    widest = max(zip(crossings[::2], crossings[1::2]), key=lambda s: s[1] - s[0])
    return (widest[0] + widest[1]) / 2, cy


def clip(points, keep_left, at):
    """Sutherland-Hodgman: the part of the ring left (or right) of x = at."""
    out = []
    for (x0, y0), (x1, y1) in zip(points[-1:] + points[:-1], points):
        in0 = x0 <= at if keep_left else x0 >= at
        in1 = x1 <= at if keep_left else x1 >= at
        if in0 != in1:
            out.append((at, y0 + (at - x0) * (y1 - y0) / (x1 - x0)))
        if in1:
            out.append((x1, y1))
    return out


def cut_at_antimeridian(points):
    """world-atlas joins rings across the antimeridian (a step from 180 to
    -180 or back): the ring unwrapped, then cut at 180 and -180 into rings
    that each keep to one side. Rings that do not cross stay as they are."""
    unwrapped = [points[0]]
    offset = 0.0
    for (x0, _), (x1, y1) in zip(points, points[1:]):
        if x1 - x0 > 180:
            offset -= 360
        elif x1 - x0 < -180:
            offset += 360
        unwrapped.append((x1 + offset, y1))
    if max(x for x, _ in unwrapped) <= 180 and min(x for x, _ in unwrapped) >= -180:
        return [points]
    pieces = []
    for shift in (-360, 0, 360):
        piece = clip(clip([(x + shift, y) for x, y in unwrapped], True, 180), False, -180)
        if len(piece) >= 3 and abs(area(piece)) > 1e-9:
            pieces.append(piece)
    return pieces


def centres(topology):
    """Each id's centre: of its largest ring (by area) over its geometries."""
    arcs = decode(topology)
    best = {}
    for geometry in topology['objects']['countries']['geometries']:
        number = geometry_id(geometry)
        if number is None or number == ANTARCTICA:
            continue
        for polygon in polygons(geometry):
            for points in cut_at_antimeridian(ring_points(polygon[0], arcs)[:-1]):
                ring_area = abs(area(points))
                if number not in best or ring_area > best[number][0]:
                    best[number] = (ring_area, points)
    return {number: centre(points) for number, (_, points) in best.items()}


def tenths(value):
    return int(math.floor(value * 10 + 0.5))


def outlines(topology):
    arcs = [simplify(arc, TOLERANCE) for arc in decode(topology)]
    rings = {}
    for geometry in topology['objects']['countries']['geometries']:
        number = geometry_id(geometry)
        if number is None or number == ANTARCTICA:
            continue
        for polygon in polygons(geometry):
            for ring in polygon:
                for piece in cut_at_antimeridian(ring_points(ring, arcs)[:-1]):
                    points = []
                    for x, y in piece:
                        p = (tenths(x), tenths(y))
                        if not points or points[-1] != p:
                            points.append(p)
                    if len(points) > 1 and points[0] == points[-1]:
                        points.pop()
                    if len(points) >= 3:
                        rings.setdefault(number, []).append(points)
    kept = {}
    for number, country in rings.items():
        largest = max(abs(area(r)) for r in country)
        kept[number] = [r for r in country
                        if abs(area(r)) == largest or abs(area(r)) >= MIN_RING_AREA * 100]
    return kept


def main():
    package, output = sys.argv[1], sys.argv[2]
    version = json.load(open(package + '/package.json'))['version']
    rings = outlines(json.load(open(package + '/countries-110m.json')))
    middle = centres(json.load(open(package + '/countries-50m.json')))
    for number, country in rings.items():
        if number not in middle:
            middle[number] = centre([(x / 10, y / 10) for x, y in max(country, key=area)])
    lines = [
        '# Country outlines and centres for the world map, made by tools/world_outlines.py from '
        'world-atlas %s (npm; Natural Earth 1:110m outlines, centres from 1:50m). Natural Earth '
        'data is in the public domain.' % version,
        '# id lon lat (ISO 3166-1 numeric; centre in tenths of a degree), then per ring '
        '|x y dx dy ... (first point and steps, tenths of a degree)',
    ]
    for number in sorted(middle):
        cx, cy = middle[number]
        line = '%d %d %d' % (number, tenths(cx), tenths(cy))
        for ring in rings.get(number, []):
            steps = [ring[0]] + [(b[0] - a[0], b[1] - a[1]) for a, b in zip(ring, ring[1:])]
            line += '|' + ' '.join('%d %d' % p for p in steps)
        lines.append(line)
    with open(output, 'w', newline='\n') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
