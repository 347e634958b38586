#!/usr/bin/python3
"""Writes a random town and a fleet problem on it, for the fleet checker.

    random_town.py FOLDER SEED [--kind vrp|last-mile] [--orders N]

FOLDER gets town.lms/data.gpkg with the layers Streets and RestrictedTurns, the network template town.xml, and
inputs.gpkg with the tables of the problem, named after the sublayers that they fill. It also writes layer.args, the
options of the layer's making tool one a line, and checker.args, the options that the checker needs for this town.

The streets are a jittered grid with gaps, spurs that end in dead ends, one-ways and banned turns. Odd seeds put the
west of the town in Central time and the east in Eastern time, on the day in March when the clocks go forward; even
seeds keep it in one time zone. The seed also picks the U-turn policy, the kind of breaks and whether routes renew.
"""

import argparse
import datetime
import math
import os
import random

from osgeo import ogr, osr

POLICIES = [("Allow", "kovuNFSBAllowBacktrack", "allow"), ("Never", "kovuNFSBNoBacktrack", "never"),
            ("DeadEnds", "kovuNFSBAtDeadEndsOnly", "dead-ends"),
            # The searches of the solvers have no policy of their own for this one and allow U-turns everywhere.
            ("DeadEndsAndIntersections", "kovuNFSBAtDeadEndsAndIntersections", "allow")]
ZONES = {1: "America/Chicago", 2: "America/New_York"}
SPACING = 320.0
COLUMNS, ROWS = 9, 7
EPSG = 32616

TEMPLATE = """<?xml version="1.0" encoding="UTF-8"?>
<NetworkDataset name="Streets_ND" elevation="none">
  <Sources>
    <EdgeSource name="Streets" connectivity="endpoints"/>
    <TurnSource name="RestrictedTurns"/>
  </Sources>
  <Attributes>
    <Cost name="Minutes" units="Minutes" useByDefault="true">
      <Field source="Streets">!Minutes!</Field>
    </Cost>
    <Cost name="Meters" units="Meters">
      <Field source="Streets">!Meters!</Field>
    </Cost>
    <Restriction name="Oneway" usage="PROHIBITED" useByDefault="true">
      <Field source="Streets" direction="along">!Oneway! == "TF"</Field>
      <Field source="Streets" direction="against">!Oneway! == "FT"</Field>
    </Restriction>
    <Restriction name="TurnRestriction" usage="PROHIBITED" useByDefault="true">
      <Constant source="RestrictedTurns">true</Constant>
    </Restriction>
    <Descriptor name="TimeZone" type="integer">
      <Field source="Streets">!TZ!</Field>
    </Descriptor>
  </Attributes>
  <TimeZones attribute="TimeZone">
{zones}
  </TimeZones>
  <TravelModes default="Allow">
{modes}
  </TravelModes>
  <Directions length="Meters" time="Minutes" defaultUnits="Kilometers">
    <Source name="Streets">
      <StreetName base="Name"/>
    </Source>
  </Directions>
</NetworkDataset>
"""

MODE = """    <TravelMode name="{name}" type="AUTOMOBILE" impedance="Minutes" time="Minutes" distance="Meters" \
uTurns="{keyword}">
      <Use restriction="Oneway"/>
      <Use restriction="TurnRestriction"/>
    </TravelMode>"""


class Town:
    def __init__(self, rng, two_zones):
        self.rng = rng
        self.nodes = {}
        for i in range(COLUMNS):
            for j in range(ROWS):
                self.nodes[(i, j)] = (500000 + i * SPACING + rng.uniform(-70, 70),
                                      4600000 + j * SPACING + rng.uniform(-70, 70))
        pairs = []
        for i in range(COLUMNS):
            for j in range(ROWS):
                if i + 1 < COLUMNS:
                    pairs.append(((i, j), (i + 1, j)))
                if j + 1 < ROWS:
                    pairs.append(((i, j), (i, j + 1)))
        rng.shuffle(pairs)
        # Gaps, but every node keeps a street.
        kept = []
        degree = {node: 0 for node in self.nodes}
        for a, b in pairs:
            degree[a] += 1
            degree[b] += 1
        for a, b in pairs:
            if rng.random() < 0.12 and degree[a] > 2 and degree[b] > 2:
                degree[a] -= 1
                degree[b] -= 1
                continue
            kept.append((a, b))
        # Spurs off the edge of the grid end in dead ends.
        for k in range(6):
            i, j = rng.choice([(0, rng.randrange(ROWS)), (COLUMNS - 1, rng.randrange(ROWS)),
                               (rng.randrange(COLUMNS), 0), (rng.randrange(COLUMNS), ROWS - 1)])
            x, y = self.nodes[(i, j)]
            dx = -1 if i == 0 else 1 if i == COLUMNS - 1 else 0
            dy = -1 if j == 0 else 1 if j == ROWS - 1 and dx == 0 else 0
            end = ("spur", k)
            self.nodes[end] = (x + dx * 200 + rng.uniform(-30, 30), y + dy * 200 + rng.uniform(-30, 30))
            kept.append(((i, j), end))
        self.edges = []  # (from node, to node, oneway, speed)
        middle = 500000 + (COLUMNS - 1) * SPACING / 2
        for a, b in kept:
            roll = rng.random()
            oneway = "FT" if roll < 0.08 else "TF" if roll < 0.16 else ""
            if a[0] == "spur" or b[0] == "spur":
                oneway = ""
            zone = 2 if two_zones and (self.nodes[a][0] + self.nodes[b][0]) / 2 > middle else 1
            self.edges.append((a, b, oneway, rng.uniform(20, 60), zone))
        self.turns = []
        ends = {}
        for fid, (a, b, *_) in enumerate(self.edges, start=1):
            ends.setdefault(a, []).append(fid)
            ends.setdefault(b, []).append(fid)
        for node, fids in ends.items():
            if len(fids) >= 3 and rng.random() < 0.3:
                first, second = rng.sample(fids, 2)
                self.turns.append((node, first, second))

    def shape(self, fid):
        a, b = self.edges[fid - 1][:2]
        return self.nodes[a], self.nodes[b]

    def place(self):
        """A point a little off a random street, away from its ends."""
        fid = self.rng.randrange(1, len(self.edges) + 1)
        (x1, y1), (x2, y2) = self.shape(fid)
        t = self.rng.uniform(0.15, 0.85)
        length = math.hypot(x2 - x1, y2 - y1)
        side = self.rng.choice([-1, 1]) * self.rng.uniform(4, 12)
        return (x1 + t * (x2 - x1) - side * (y2 - y1) / length, y1 + t * (y2 - y1) + side * (x2 - x1) / length)

    def write(self, path):
        driver = ogr.GetDriverByName("GPKG")
        source = driver.CreateDataSource(path)
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(EPSG)
        streets = source.CreateLayer("Streets", srs, ogr.wkbLineString)
        for name, kind in (("Name", ogr.OFTString), ("Meters", ogr.OFTReal), ("Minutes", ogr.OFTReal),
                           ("Oneway", ogr.OFTString), ("TZ", ogr.OFTInteger)):
            streets.CreateField(ogr.FieldDefn(name, kind))
        for fid, (a, b, oneway, speed, zone) in enumerate(self.edges, start=1):
            feature = ogr.Feature(streets.GetLayerDefn())
            line = ogr.Geometry(ogr.wkbLineString)
            line.AddPoint_2D(*self.nodes[a])
            line.AddPoint_2D(*self.nodes[b])
            meters = line.Length()
            feature.SetFID(fid)
            feature.SetGeometry(line)
            feature.SetField("Name", f"Street {fid}")
            feature.SetField("Meters", meters)
            feature.SetField("Minutes", meters / 1000 / speed * 60)
            if oneway:
                feature.SetField("Oneway", oneway)
            feature.SetField("TZ", zone)
            streets.CreateFeature(feature)
        turns = source.CreateLayer("RestrictedTurns", srs, ogr.wkbLineString)
        turns.CreateField(ogr.FieldDefn("Edge1End", ogr.OFTString))
        for n in (1, 2):
            turns.CreateField(ogr.FieldDefn(f"Edge{n}FCID", ogr.OFTInteger))
            turns.CreateField(ogr.FieldDefn(f"Edge{n}FID", ogr.OFTInteger))
            turns.CreateField(ogr.FieldDefn(f"Edge{n}Pos", ogr.OFTReal))
        for node, first, second in self.turns:
            feature = ogr.Feature(turns.GetLayerDefn())
            feature.SetField("Edge1End", "Y" if self.edges[first - 1][1] == node else "N")
            for n, fid in ((1, first), (2, second)):
                feature.SetField(f"Edge{n}FCID", 1)
                feature.SetField(f"Edge{n}FID", fid)
                feature.SetField(f"Edge{n}Pos", 0.5)
            line = ogr.Geometry(ogr.wkbLineString)
            for fid in (first, second):
                (x1, y1), (x2, y2) = self.shape(fid)
                line.AddPoint_2D((x1 + x2) / 2, (y1 + y2) / 2)
            feature.SetGeometry(line)
            turns.CreateFeature(feature)


class Tables:
    """The layers of inputs.gpkg."""

    def __init__(self, path):
        self.source = ogr.GetDriverByName("GPKG").CreateDataSource(path)
        self.srs = osr.SpatialReference()
        self.srs.ImportFromEPSG(EPSG)

    def write(self, name, rows, geometry=ogr.wkbNone):
        layer = self.source.CreateLayer(name, self.srs if geometry != ogr.wkbNone else None, geometry)
        fields = []
        for row in rows:
            for key, value in row.items():
                if key != "shape" and key not in fields:
                    fields.append(key)
        kinds = {}
        for key in fields:
            values = [row[key] for row in rows if row.get(key) is not None]
            kinds[key] = ogr.OFTString if any(isinstance(v, str) for v in values) else \
                ogr.OFTInteger if all(isinstance(v, int) for v in values) else ogr.OFTReal
            layer.CreateField(ogr.FieldDefn(key, kinds[key]))
        for row in rows:
            feature = ogr.Feature(layer.GetLayerDefn())
            for key, value in row.items():
                if key == "shape":
                    feature.SetGeometry(value)
                elif value is not None:
                    feature.SetField(key, value)
            layer.CreateFeature(feature)


def point(xy):
    geometry = ogr.Geometry(ogr.wkbPoint)
    geometry.AddPoint_2D(*xy)
    return geometry


def box(x1, y1, x2, y2):
    ring = ogr.Geometry(ogr.wkbLinearRing)
    for x, y in ((x1, y1), (x2, y1), (x2, y2), (x1, y2), (x1, y1)):
        ring.AddPoint_2D(x, y)
    polygon = ogr.Geometry(ogr.wkbPolygon)
    polygon.AddGeometry(ring)
    return polygon


def stamp(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S")


def window(rng, first_start, hard_share=0.5):
    """A window that starts from one to five hours into the day; hard, soft without end, or soft for 20 minutes."""
    start = first_start + datetime.timedelta(minutes=rng.randrange(60, 300, 5))
    end = start + datetime.timedelta(minutes=rng.randrange(45, 125, 5))
    roll = rng.random()
    limit = 0.0 if roll < hard_share else None if roll < (1 + hard_share) / 2 else 20.0
    return start, end, limit


def late_by_force(order, day_start):
    """A soft window that closes before any route can get there."""
    for field in ("TimeWindowStart2", "TimeWindowEnd2", "MaxViolationTime2"):
        order.pop(field, None)
    order.update(TimeWindowStart=stamp(day_start), TimeWindowEnd=stamp(day_start + datetime.timedelta(minutes=1)),
                 MaxViolationTime=None)


def town_box(town, west, east):
    xs = [x for x, _ in town.nodes.values()]
    ys = [y for _, y in town.nodes.values()]
    span = max(xs) - min(xs)
    return box(min(xs) - 300 + west * span, min(ys) - 300, min(xs) + east * span + 300 * (east >= 1), max(ys) + 300)


def vrp_problem(rng, seed, town, tables, day, day_start, window_base):
    order_count = 36
    orders = []
    for k in range(order_count):
        row = {"shape": point(town.place()), "Name": f"O{k}", "ServiceTime": float(rng.randrange(3, 9)),
               "CurbApproach": rng.choice([0, 0, 0, 0, 1, 2, 3])}
        if rng.random() < 0.2:
            row["PickupQuantity_1"] = float(rng.randrange(1, 3))
        else:
            row["DeliveryQuantity_1"] = float(rng.randrange(1, 4))
            row["DeliveryQuantity_2"] = float(rng.randrange(0, 2))
        if rng.random() < 0.4:
            start, end, limit = window(rng, window_base)
            row.update(TimeWindowStart=stamp(start), TimeWindowEnd=stamp(end), MaxViolationTime=limit)
            if rng.random() < 0.3:
                later = end + datetime.timedelta(minutes=rng.randrange(30, 90, 5))
                row.update(TimeWindowStart2=stamp(later), TimeWindowEnd2=stamp(later + datetime.timedelta(hours=1)),
                           MaxViolationTime2=limit)
        orders.append(row)
    # Two pairs: what the first order picks up, the second delivers.
    pairs = []
    for first, second in ((0, 1), (2, 3)):
        for k in (first, second):
            for field in ("PickupQuantity_1", "DeliveryQuantity_1", "DeliveryQuantity_2", "TimeWindowStart",
                          "TimeWindowEnd", "MaxViolationTime", "TimeWindowStart2", "TimeWindowEnd2",
                          "MaxViolationTime2"):
                orders[k].pop(field, None)
        orders[first]["PickupQuantity_1"] = 1.0
        orders[second]["DeliveryQuantity_1"] = 1.0
        pairs.append({"FirstOrderName": f"O{first}", "SecondOrderName": f"O{second}", "MaxTransitTime": 60.0})
    late_by_force(orders[6], day_start)
    # One order goes first on whichever route serves it, and one last.
    orders[10]["AssignmentRule"] = 4
    orders[11]["AssignmentRule"] = 5
    depots = [{"shape": point(town.place()), "Name": name} for name in ("North", "South")]
    # The vans of the north must be back within six hours.
    depots[0].update(TimeWindowStart=stamp(day_start), TimeWindowEnd=stamp(day_start + datetime.timedelta(hours=6)))
    # Those of the south leave early, and renew or come back after a gap; on the day of the change its times exist.
    hours = [window_base + datetime.timedelta(minutes=m) for m in (90, 180, 720)]
    depots[1].update(TimeWindowStart=stamp(day_start), TimeWindowEnd=stamp(hours[0]), TimeWindowStart2=stamp(hours[1]),
                     TimeWindowEnd2=stamp(hours[2]))
    renews = seed % 3 != 2
    routes, breaks, renewals = [], [], []
    break_kind = seed % 3
    if break_kind == 0 and seed % 2 == 1:
        break_kind = 1  # Windows of breaks need one time zone.
    for k in range(5):
        name = f"Van{k + 1}"
        depot = depots[k % 2]["Name"]
        routes.append({"Name": name, "StartDepotName": depot, "EndDepotName": depot,
                       "EarliestStartTime": stamp(day_start), "LatestStartTime": stamp(day_start +
                                                                                        datetime.timedelta(hours=1)),
                       "Capacity_1": 10.0, "Capacity_2": 4.0, "FixedCost": 25.0, "CostPerUnitTime": 1.0,
                       "CostPerUnitDistance": 0.002, "OvertimeStartTime": 150.0, "CostPerUnitOvertime": 1.5,
                       "MaxOrderCount": 12, "MaxTotalTime": 480.0, "MaxTotalTravelTime": 300.0,
                       "MaxTotalDistance": 60000.0})
        if k == 1:
            routes[-1]["ArriveDepartDelay"] = 1.0
        if k == 2:
            routes[-1].update(StartDepotServiceTime=6.0, EndDepotServiceTime=4.0)
        if renews:
            for other in depots:
                renewals.append({"RouteName": name, "DepotName": other["Name"], "ServiceTime": 10.0})
        if break_kind == 0:
            start = day_start + datetime.timedelta(hours=2)
            breaks.append({"RouteName": name, "Precedence": 1, "ServiceTime": 20.0, "TimeWindowStart": stamp(start),
                           "TimeWindowEnd": stamp(start + datetime.timedelta(hours=1)), "MaxViolationTime": 0.0,
                           "IsPaid": k % 2})
        elif break_kind == 1:
            for precedence in (1, 2):
                breaks.append({"RouteName": name, "Precedence": precedence, "ServiceTime": 10.0,
                               "MaxTravelTimeBetweenBreaks": 45.0, "IsPaid": k % 2})
        else:
            for precedence, most in ((1, 90.0), (2, 200.0)):
                breaks.append({"RouteName": name, "Precedence": precedence, "ServiceTime": 15.0,
                               "MaxCumulWorkTime": most, "IsPaid": k % 2})
    # A fridge on two vans, needed by four orders; a lift whose name the vans spell otherwise.
    route_specialties = [{"RouteName": "Van1", "SpecialtyName": "Fridge"}, {"RouteName": "Van3", "SpecialtyName":
                                                                           "Fridge"},
                         {"RouteName": "Van2", "SpecialtyName": "LIFT"}]
    order_specialties = [{"OrderName": f"O{k}", "SpecialtyName": "Fridge"} for k in (5, 9, 14, 20)]
    order_specialties.append({"OrderName": "O7", "SpecialtyName": "lift"})
    zones = [{"shape": town_box(town, 0.4, 1.0), "RouteName": "Van4", "IsHardZone": 1},
             {"shape": town_box(town, 0.0, 0.5), "RouteName": "Van5", "IsHardZone": 0}]
    tables.write("Orders", orders, ogr.wkbPoint)
    tables.write("Depots", depots, ogr.wkbPoint)
    tables.write("Routes", routes)
    tables.write("Breaks", breaks)
    if renewals:
        tables.write("RouteRenewals", renewals)
    tables.write("OrderPairs", pairs)
    tables.write("RouteSpecialties", route_specialties)
    tables.write("OrderSpecialties", order_specialties)
    tables.write("RouteZones", zones, ogr.wkbPolygon)
    return ["default_date=" + day.isoformat(), "distance_units=Meters"]


def last_mile_problem(rng, town, tables, day, day_start, window_base, order_count, same_for_vrp=None):
    """With `same_for_vrp`, also writes there the same problem in the tables of a vehicle routing layer, with hard
    windows only."""
    orders = []
    for k in range(order_count):
        row = {"shape": point(town.place()), "Name": f"O{k}", "ServiceTime": float(rng.randrange(2, 6)),
               "CurbApproach": rng.choice([0, 0, 0, 1, 2, 3]), "DeliveryQuantity_1": float(rng.randrange(1, 3)),
               "DeliveryQuantity_2": float(rng.randrange(0, 2))}
        if rng.random() < 0.4:
            start, end, limit = window(rng, window_base, 1.0 if same_for_vrp else 0.5)
            row.update(TimeWindowStart=stamp(start), TimeWindowEnd=stamp(end), MaxViolationTime=limit)
        orders.append(row)
    # One order goes first on its route and one last; one reaches the depot late, one must be back early.
    if not same_for_vrp:  # The other layer prices lateness otherwise, and its anchors are not this layer's.
        late_by_force(orders[6], day_start)
        orders[10]["AnchorRule"] = 1
        orders[11]["AnchorRule"] = 2
    orders[12]["InboundArriveTime"] = stamp(day_start + datetime.timedelta(minutes=30))
    orders[13]["OutboundDepartTime"] = stamp(day_start + datetime.timedelta(hours=4))
    depots = [{"shape": point(town.place()), "Name": "Hub"}]
    routes = []
    for k in range(5):
        routes.append({"Name": f"Van{k + 1}", "StartDepotName": "Hub", "EndDepotName": "Hub",
                       "EarliestStartDate": day.isoformat(), "EarliestStartTime": day_start.strftime("%H:%M:%S"),
                       "StartFlexibility": 60.0, "Capacity_1": 18.0, "Capacity_2": 6.0, "FixedCost": 25.0,
                       "CostPerUnitTime": 1.0, "CostPerUnitDistance": 0.002, "OvertimeStartTime": 150.0,
                       "CostPerUnitOvertime": 1.5, "MaxOrderCount": 14, "MaxTotalTime": 360.0,
                       "MaxTotalTravelTime": 240.0, "MaxTotalDistance": 60000.0})
    routes[1]["ArriveDepartDelay"] = 2.0
    routes[2].update(StartDepotServiceTime=6.0, EndDepotServiceTime=4.0)
    routes[3].update(ZoneName="East", IsHardZone=1)
    routes[4].update(ZoneName="West", IsHardZone=0)
    zones = [{"shape": town_box(town, 0.4, 1.0), "Name": "East"}, {"shape": town_box(town, 0.0, 0.5), "Name": "West"}]
    # A fridge on two vans, needed by four orders; a lift on the van with the delay alone, so that some route of every
    # solve drives with a delay, however long its search ran.
    route_specialties = [{"RouteName": "Van1", "SpecialtyName": "Fridge"},
                         {"RouteName": "Van3", "SpecialtyName": "Fridge"},
                         {"RouteName": "Van2", "SpecialtyName": "Lift"}]
    order_specialties = [{"OrderName": f"O{k}", "SpecialtyName": "Fridge"} for k in (5, 9, 14, 20)]
    order_specialties.append({"OrderName": "O7", "SpecialtyName": "Lift"})
    tables.write("Orders", orders, ogr.wkbPoint)
    tables.write("Depots", depots, ogr.wkbPoint)
    tables.write("Routes", routes)
    tables.write("Zones", zones, ogr.wkbPolygon)
    tables.write("RouteSpecialties", route_specialties)
    tables.write("OrderSpecialties", order_specialties)
    if same_for_vrp:
        for route in routes:
            earliest = datetime.datetime.combine(day, day_start.time())
            route["EarliestStartTime"] = stamp(earliest)
            route["LatestStartTime"] = stamp(earliest + datetime.timedelta(minutes=route.pop("StartFlexibility")))
            del route["EarliestStartDate"]
        route_zones = []
        for route in routes:
            zone = route.pop("ZoneName", None)
            hard = route.pop("IsHardZone", None)
            if zone:
                route_zones.append({"shape": next(z["shape"] for z in zones if z["Name"] == zone),
                                    "RouteName": route["Name"], "IsHardZone": hard})
        for order in orders:
            order["shape"] = order["shape"].Clone()
        for zone in route_zones:
            zone["shape"] = zone["shape"].Clone()
        same_for_vrp.write("Orders", orders, ogr.wkbPoint)
        same_for_vrp.write("Depots", [dict(d, shape=d["shape"].Clone()) for d in depots], ogr.wkbPoint)
        same_for_vrp.write("Routes", routes)
        same_for_vrp.write("RouteZones", route_zones, ogr.wkbPolygon)
        same_for_vrp.write("RouteSpecialties", route_specialties)
        same_for_vrp.write("OrderSpecialties", order_specialties)
    return ["earliest_route_start_date=" + day.isoformat(), "distance_units=Meters"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("seed", type=int)
    parser.add_argument("--kind", default="vrp", choices=("vrp", "last-mile"))
    parser.add_argument("--orders", type=int, default=40, help="the number of orders of a last-mile problem")
    parser.add_argument("--same-for-vrp", action="store_true",
                        help="with a last-mile problem of hard windows, write the same problem for a vehicle routing "
                             "layer into vrp.gpkg, with the options of its layer in vrp_layer.args")
    arguments = parser.parse_args()
    seed = arguments.seed
    rng = random.Random(seed)
    two_zones = seed % 2 == 1
    town = Town(rng, two_zones)
    os.makedirs(os.path.join(arguments.folder, "town.lms"), exist_ok=True)
    town.write(os.path.join(arguments.folder, "town.lms", "data.gpkg"))
    mode, keyword, policy = POLICIES[seed % len(POLICIES)]
    zones = ZONES if two_zones else {1: ZONES[1]}
    with open(os.path.join(arguments.folder, "town.xml"), "w", encoding="utf-8") as file:
        file.write(TEMPLATE.format(
            zones="\n".join(f'    <Zone id="{key}" name="{name}"/>' for key, name in zones.items()),
            modes="\n".join(MODE.format(name=name, keyword=value) for name, value, _ in POLICIES)))
    # The clocks of both zones go forward at 02:00 on 8 March 2026; the routes start before and end after.
    day = datetime.date(2026, 3, 8) if two_zones else datetime.date(2026, 6, 2)
    day_start = datetime.datetime.combine(day, datetime.time(0, 30) if two_zones else datetime.time(8, 0))
    # Windows open an hour or more after their base: after 03:00 on the day of the change, when local times exist.
    window_base = datetime.datetime.combine(day, datetime.time(2, 0)) if two_zones else day_start
    tables = Tables(os.path.join(arguments.folder, "inputs.gpkg"))
    if arguments.kind == "vrp":
        layer = vrp_problem(rng, seed, town, tables, day, day_start, window_base)
    else:
        same = Tables(os.path.join(arguments.folder, "vrp.gpkg")) if arguments.same_for_vrp else None
        layer = last_mile_problem(rng, town, tables, day, day_start, window_base, arguments.orders, same)
        if same:
            same.source = None
            with open(os.path.join(arguments.folder, "vrp_layer.args"), "w", encoding="utf-8") as file:
                file.write("\n".join([f"travel_mode={mode}", "default_date=" + day.isoformat(),
                                      "distance_units=Meters"]) + "\n")
    tables.source = None
    with open(os.path.join(arguments.folder, "layer.args"), "w", encoding="utf-8") as file:
        file.write("\n".join([f"travel_mode={mode}"] + layer) + "\n")
    zone_list = ",".join(f"{key}={name}" for key, name in zones.items())
    with open(os.path.join(arguments.folder, "checker.args"), "w", encoding="utf-8") as file:
        file.write(f"--u-turns {policy} --time-zone-field TZ --time-zones {zone_list} --distance-units Meters\n")


if __name__ == "__main__":
    main()
