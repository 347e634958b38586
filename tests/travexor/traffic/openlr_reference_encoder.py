"""Writes OpenLR line locations for known paths of a street GeoPackage, as a map-based encoder would.

It reads the streets itself (standard library only), joins them at their end points where the elevations agree,
finds unique shortest paths over the directed streets by whole metres of their "Meters" field, and encodes each path
as a binary line location from its own reckoning of positions, bearings, distances and offsets. Every reference is read
back by the independent reference decoder beside this file, which must give the points and offsets that were meant.

    openlr_reference_encoder.py GPKG COUNT SEED

For each distinct location it prints "location TEXT", then one "line OID AGAINST START END METRES" for each street it should be
decoded onto, in travel order; AGAINST is 1 where the path runs against the street's digitized direction.
"""

import base64
import heapq
import importlib.util
import math
import os
import random
import sqlite3
import struct
import sys

_decoder_file = importlib.util.spec_from_file_location(
    "reference_decoder", os.path.join(os.path.dirname(os.path.abspath(__file__)), "openlr_reference_decoder.py"))
reference = importlib.util.module_from_spec(_decoder_file)
_decoder_file.loader.exec_module(reference)

# Paths between these lengths, and end streets long enough that a bearing 20 m along them stays on them.
SHORTEST_PATH = 300
LONGEST_PATH = 3000
SHORTEST_END_STREET = 40
BEARING_DISTANCE = 20
# A path whose end streets meet another street leaving the same junction within this many degrees of their bearing
# could be mistaken for it; so could a path that another path nearly as short rivals.
LEAST_BEARING_GAP = 50
LEAST_LENGTH_GAP = 3
# Nor may another junction lie this near a point's own, in metres: a short street between the two would rival.
LEAST_JUNCTION_GAP = 30


def utm32_to_wgs84(x, y):
    """The inverse transverse Mercator projection of zone 32 north on WGS 84 (Snyder, USGS 1395, p. 63)."""
    a, f, k0 = 6378137.0, 1 / 298.257223563, 0.9996
    e2 = f * (2 - f)
    ep2 = e2 / (1 - e2)
    m = y / k0
    mu = m / (a * (1 - e2 / 4 - 3 * e2 ** 2 / 64 - 5 * e2 ** 3 / 256))
    e1 = (1 - math.sqrt(1 - e2)) / (1 + math.sqrt(1 - e2))
    phi1 = (mu + (3 * e1 / 2 - 27 * e1 ** 3 / 32) * math.sin(2 * mu) + (21 * e1 ** 2 / 16 - 55 * e1 ** 4 / 32) *
            math.sin(4 * mu) + (151 * e1 ** 3 / 96) * math.sin(6 * mu) + (1097 * e1 ** 4 / 512) * math.sin(8 * mu))
    c1 = ep2 * math.cos(phi1) ** 2
    t1 = math.tan(phi1) ** 2
    n1 = a / math.sqrt(1 - e2 * math.sin(phi1) ** 2)
    r1 = a * (1 - e2) / (1 - e2 * math.sin(phi1) ** 2) ** 1.5
    d = (x - 500000.0) / (n1 * k0)
    lat = phi1 - (n1 * math.tan(phi1) / r1) * (
        d ** 2 / 2 - (5 + 3 * t1 + 10 * c1 - 4 * c1 ** 2 - 9 * ep2) * d ** 4 / 24 +
        (61 + 90 * t1 + 298 * c1 + 45 * t1 ** 2 - 252 * ep2 - 3 * c1 ** 2) * d ** 6 / 720)
    lon = (d - (1 + 2 * t1 + c1) * d ** 3 / 6 +
           (5 - 2 * c1 + 28 * t1 - 3 * c1 ** 2 + 8 * ep2 + 24 * t1 ** 2) * d ** 5 / 120) / math.cos(phi1)
    return math.degrees(lon) + 9.0, math.degrees(lat)


def haversine(p, q):
    lat1, lat2 = math.radians(p[1]), math.radians(q[1])
    h = math.sin((lat2 - lat1) / 2) ** 2 + math.cos(lat1) * math.cos(lat2) * math.sin(math.radians(q[0] - p[0]) / 2) ** 2
    return 2 * 6371008.8 * math.asin(math.sqrt(h))


def initial_bearing(p, q):
    lat1, lat2 = math.radians(p[1]), math.radians(q[1])
    dlon = math.radians(q[0] - p[0])
    y = math.sin(dlon) * math.cos(lat2)
    x = math.cos(lat1) * math.sin(lat2) - math.sin(lat1) * math.cos(lat2) * math.cos(dlon)
    return math.degrees(math.atan2(y, x)) % 360


def linestring(blob):
    flags = blob[3]
    envelope = {0: 0, 1: 32, 2: 48, 3: 48, 4: 64}[(flags >> 1) & 7]
    wkb = blob[8 + envelope:]
    order = "<" if wkb[0] == 1 else ">"
    kind, count = struct.unpack(order + "II", wkb[1:9])
    dims = 3 if kind in (1002, 0x80000002) else 4 if kind == 3002 else 2
    values = struct.unpack(order + "d" * (count * dims), wkb[9:9 + 8 * count * dims])
    return [(values[i * dims], values[i * dims + 1]) for i in range(count)]


def half_away(x):
    return int(math.copysign(math.floor(abs(x) + 0.5), x))


class Street:
    """One street in one direction of travel."""

    def __init__(self, oid, against, points, metres, frc, fow, start, end):
        self.oid, self.against, self.metres, self.frc, self.fow = oid, against, metres, frc, fow
        self.points = list(reversed(points)) if against else points
        self.start, self.end = (end, start) if against else (start, end)


def read_streets(path):
    streets, leaving = [], {}
    rows = sqlite3.connect(path).execute(
        "SELECT fid, geom, Meters, Hierarchy, RoadClass, Oneway, F_ELEV, T_ELEV FROM Streets ORDER BY fid")
    for oid, geom, meters, hierarchy, road_class, oneway, from_elevation, to_elevation in rows:
        points = [utm32_to_wgs84(x, y) for x, y in linestring(geom)]
        raw = linestring(geom)
        start = (round(raw[0][0], 3), round(raw[0][1], 3), from_elevation or 0)
        end = (round(raw[-1][0], 3), round(raw[-1][1], 3), to_elevation or 0)
        frc = hierarchy - 1
        fow = 4 if road_class == 5 else 6 if road_class == 3 else 3
        for against in (False, True):
            if oneway == ("FT" if against else "TF"):
                continue
            street = Street(oid, against, points, half_away(meters), frc, fow, start, end)
            streets.append(street)
            leaving.setdefault(street.start, []).append(street)
    return streets, leaving


def shortest_paths(origin, leaving):
    """By whole metres from the start of `origin`, never straight back along the street just taken. A street is marked
    rivalled when another way reaches it within LEAST_LENGTH_GAP metres."""
    cost, parent, rivalled = {id(origin): origin.metres}, {id(origin): None}, {id(origin): False}
    queue, done, streets = [(origin.metres, 0, origin)], set(), {id(origin): origin}
    counter = 1
    while queue:
        c, _, street = heapq.heappop(queue)
        if id(street) in done or c > LONGEST_PATH:
            continue
        done.add(id(street))
        for nxt in leaving.get(street.end, []):
            if nxt.oid == street.oid:
                continue
            n = c + nxt.metres
            key = id(nxt)
            streets[key] = nxt
            if key not in cost or n < cost[key] - LEAST_LENGTH_GAP:
                rivalled[key] = rivalled[id(street)]
                cost[key], parent[key] = n, street
                heapq.heappush(queue, (n, counter, nxt))
                counter += 1
            elif n <= cost[key] + LEAST_LENGTH_GAP and parent[key] is not street:
                rivalled[key] = True
                if n < cost[key]:
                    cost[key], parent[key] = n, street
                    heapq.heappush(queue, (n, counter, nxt))
                    counter += 1
    return cost, parent, rivalled, streets


def point_along(points, distance):
    for p, q in zip(points, points[1:]):
        length = haversine(p, q)
        if length >= distance and length > 0:
            r = distance / length
            return (p[0] + (q[0] - p[0]) * r, p[1] + (q[1] - p[1]) * r)
        distance -= length
    return points[-1]


def leaving_bearing(street):
    return initial_bearing(street.points[0], point_along(street.points, BEARING_DISTANCE))


def arriving_bearing(street):
    back = list(reversed(street.points))
    return initial_bearing(back[0], point_along(back, BEARING_DISTANCE))


def gap(a, b):
    d = abs(a - b) % 360
    return 360 - d if d > 180 else d


def unambiguous_start(street, leaving):
    bearing = leaving_bearing(street)
    return all(other is street or gap(leaving_bearing(other), bearing) > LEAST_BEARING_GAP
               for other in leaving.get(street.start, []))


def unambiguous_end(street, arriving):
    bearing = arriving_bearing(street)
    return all(other is street or gap(arriving_bearing(other), bearing) > LEAST_BEARING_GAP
               for other in arriving.get(street.end, []))


class Junctions:
    """Where the junctions lie, to tell those with no other near them."""

    def __init__(self, streets):
        self.cells = {}
        for node in {s.start for s in streets} | {s.end for s in streets}:
            self.cells.setdefault(self.cell(node), []).append(node)

    @staticmethod
    def cell(node):
        return int(node[0] // LEAST_JUNCTION_GAP), int(node[1] // LEAST_JUNCTION_GAP)

    def alone(self, node):
        cx, cy = self.cell(node)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for other in self.cells.get((cx + dx, cy + dy), []):
                    if other != node and math.hypot(other[0] - node[0], other[1] - node[1]) < LEAST_JUNCTION_GAP:
                        return False
        return True


class Writer:
    def __init__(self):
        self.bits = ""

    def put(self, value, n):
        self.bits += format(value & ((1 << n) - 1), "0%db" % n)

    def data(self):
        return bytes(int(self.bits[i:i + 8], 2) for i in range(0, len(self.bits), 8))


def absolute_units(degrees):
    return int(math.copysign(0.5, degrees) + degrees * (1 << 24) / 360)


def encode(points, version, positive, negative):
    """`points`: dicts of lon, lat, frc, fow, bearing, dnp, lfrcnp. Offsets are buckets, or None when absent."""
    w = Writer()
    w.put(0, 3), w.put(0, 1), w.put(1, 1), w.put(version, 3)
    previous = None
    for index, point in enumerate(points):
        last = index + 1 == len(points)
        if previous is None:
            w.put(absolute_units(point["lon"]), 24), w.put(absolute_units(point["lat"]), 24)
        else:
            w.put(round((point["lon"] - previous["lon"]) * 100000), 16)
            w.put(round((point["lat"] - previous["lat"]) * 100000), 16)
        w.put(0, 2), w.put(point["frc"], 3), w.put(point["fow"], 3)
        sector = int(point["bearing"] / 11.25) % 32
        if last:
            w.put(0, 1), w.put(positive is not None, 1), w.put(negative is not None, 1), w.put(sector, 5)
        else:
            w.put(point["lfrcnp"], 3), w.put(sector, 5), w.put(min(255, int(point["dnp"] / 58.6)), 8)
        previous = point
    if positive is not None:
        w.put(positive, 8)
    if negative is not None:
        w.put(negative, 8)
    return w.data()


def covered(path, p, q):
    """The stretch of the path that offsets of p and q metres leave, as the location's readers trim it."""
    lines = list(path)
    removed = 0
    while len(lines) > 1 and removed + lines[0].metres <= p:
        removed += lines.pop(0).metres
    p = p - removed if p > 0 else 0
    removed = 0
    while len(lines) > 1 and removed + lines[-1].metres <= q:
        removed += lines.pop().metres
    q = q - removed if q > 0 else 0
    result = []
    for k, street in enumerate(lines):
        start, end, metres = 0.0, 1.0, street.metres
        if k == 0 and p >= 1:
            start, metres = p / street.metres, metres - p
        if k + 1 == len(lines) and q >= 1:
            end, metres = (street.metres - q) / street.metres, metres - q
        result.append((street.oid, int(street.against), start, end, metres))
    return result


def percent_metres(length, percent):
    f32 = reference.f32
    return int(reference.roundf(f32(f32(f32(length) * f32(percent)) / f32(100.0))))


def make_location(path, splits, rng):
    """The points at the start of the path, at the starts of the streets in `splits`, and at its end."""
    starts = [0] + splits
    points = []
    for i, at in enumerate(starts):
        segment = path[at:starts[i + 1] if i + 1 < len(starts) else len(path)]
        points.append({"lon": path[at].points[0][0], "lat": path[at].points[0][1], "frc": path[at].frc,
                       "fow": path[at].fow, "bearing": leaving_bearing(path[at]),
                       "dnp": sum(s.metres for s in segment), "lfrcnp": max(s.frc for s in segment)})
    last = path[-1]
    points.append({"lon": last.points[-1][0], "lat": last.points[-1][1], "frc": last.frc, "fow": last.fow,
                   "bearing": arriving_bearing(last), "dnp": 0, "lfrcnp": 7})
    first_length = points[0]["dnp"]
    last_length = points[-2]["dnp"]
    version = rng.choice((2, 3))
    buckets = [rng.choice((None, rng.randrange(0, 256))) for _ in range(2)]
    if version == 2:
        # Keep each offset well within its end of the path.
        buckets = [b if b is None else b % max(1, int(length / 3 / 58.6)) for b, length in
                   zip(buckets, (first_length, last_length))]
    else:
        buckets = [b if b is None else b % 80 for b in buckets]
    data = encode(points, version, *buckets)

    read_version, offsets, read_points = reference.decode(data)
    assert read_version == version and len(read_points) == len(points)
    for read, meant in zip(read_points, points):
        assert abs(read[3] - meant["lon"]) < 5e-5 and abs(read[4] - meant["lat"]) < 5e-5, (read, meant)
        assert (read[1], read[2]) == (meant["frc"], meant["fow"])
        assert read[8] or (read[7] == meant["lfrcnp"] and abs(read[6] - meant["dnp"]) <= 30), (read, meant)
        assert gap(read[5], meant["bearing"]) <= 5.625 + 1e-9
    if version == 2:
        p, q = offsets[0], offsets[1]
    else:
        p, q = percent_metres(first_length, offsets[2]), percent_metres(last_length, offsets[3])
    if len(points) == 2 and p + q >= sum(s.metres for s in path):
        return None
    return base64.b64encode(data).decode("ascii"), covered(path, p, q)


def main():
    gpkg, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    per_origin = max(1, min(20, count // 200))
    streets, leaving = read_streets(gpkg)
    arriving = {}
    for street in streets:
        arriving.setdefault(street.end, []).append(street)
    rng = random.Random(seed)
    written, seen = 0, set()
    junctions = Junctions(streets)
    origins = [s for s in streets
               if s.metres >= SHORTEST_END_STREET and unambiguous_start(s, leaving) and junctions.alone(s.start)]
    while written < count:
        origin = rng.choice(origins)
        cost, parent, rivalled, reached = shortest_paths(origin, leaving)
        targets = [reached[k] for k in cost
                   if SHORTEST_PATH <= cost[k] <= LONGEST_PATH and not rivalled[k] and
                   reached[k].metres >= SHORTEST_END_STREET and unambiguous_end(reached[k], arriving) and
                   junctions.alone(reached[k].end)]
        rng.shuffle(targets)
        for target in targets[:per_origin]:
            path = [target]
            while parent[id(path[0])] is not None:
                path.insert(0, parent[id(path[0])])
            if len({s.oid for s in path}) != len(path) or len(path) < 2:
                continue
            splits = []
            if len(path) >= 4 and rng.random() < 0.5:
                middle = [k for k in range(2, len(path) - 1)
                          if path[k].metres >= SHORTEST_END_STREET and unambiguous_start(path[k], leaving) and
                          junctions.alone(path[k].start)]
                splits = [rng.choice(middle)] if middle else []
            location = make_location(path, splits, rng)
            if location is None:
                continue
            text, lines = location
            if text in seen:
                continue
            seen.add(text)
            print("location", text)
            for oid, against, start, end, metres in lines:
                print("line", oid, against, repr(start), repr(end), metres)
            written += 1
            if written == count:
                break


if __name__ == "__main__":
    main()
