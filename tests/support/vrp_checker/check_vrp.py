#!/usr/bin/python3
"""Checks a solved fleet problem against its network, sharing no code with the product.

It reads the streets of a GeoPackage with GDAL, and the sublayers of a solved vehicle routing or last-mile delivery
layer as exported to GeoJSON files in one folder (Orders.geojson, Routes.geojson, DepotVisits.geojson and so on, named
after the sublayer without spaces). It recomputes every leg with a Dijkstra of its own over the streets (one-ways,
banned turns of two edges, the U-turn policy of the solve and the curb approach of each stop, plus the route's
ArriveDepartDelay for each drive between two places), and checks the times (windows hard and soft, breaks of every
kind, local times against the time zones of the streets, or against UTC with --utc-inputs, where the layer keeps all
its time fields in UTC), the load of every capacity dimension with renewals and pairs, specialties, zones, route
limits, costs and totals. Every order is routed once or says why not, and one said to
be unreachable is. It prints what it finds wrong and ends with status 1, or ends with status 0.

    check_vrp.py STREETS.gpkg RESULTS_FOLDER [--kind vrp|last-mile] [--time-units Minutes] [--distance-units Miles]
                 [--u-turns allow|never|dead-ends|dead-ends-and-intersections]
                 [--time-zone NAME | --time-zone-field FIELD --time-zones ID=NAME,...] [--utc-inputs]
"""

import argparse
import datetime
import heapq
import json
import math
import os
import sys
from collections import defaultdict
from zoneinfo import ZoneInfo

from osgeo import ogr

SECONDS = {"Seconds": 1, "Minutes": 60, "Hours": 3600, "Days": 86400}
METERS = {"Meters": 1, "Kilometers": 1000, "Miles": 1609.344, "Feet": 0.3048, "Yards": 0.9144,
          "NauticalMiles": 1852, "Inches": 0.0254, "Centimeters": 0.01, "Millimeters": 0.001, "Decimeters": 0.1}
UTC = datetime.timezone.utc
TOLERANCE = 1e-5
# Times are stored to the millisecond and rounded by the engine to its own steps.
CLOCK_SLACK = datetime.timedelta(seconds=1)
TIME_OF_DAY = datetime.date(1899, 12, 30)
ALONG, AGAINST = True, False
RIGHT_SIDE, LEFT_SIDE, NO_U_TURN = 1, 2, 3
DIMENSIONS = range(1, 10)
UNREACHABLE = 10  # The violated-constraint code of an order that no route can reach.


def near(a, b, tolerance=TOLERANCE):
    return abs(a - b) <= tolerance * (1 + abs(a) + abs(b))


class Streets:
    """Edges between endpoints that share coordinates and elevation; costs in minutes and meters."""

    def __init__(self, path, u_turns, zone_field=None):
        source = ogr.Open(path)
        layer = source.GetLayerByName("Streets")
        nodes = {}
        self.edges = {}
        self.zone_of = {}
        self.out = defaultdict(list)  # node -> [(edge, direction)]
        self.degree = defaultdict(int)
        names = [layer.GetLayerDefn().GetFieldDefn(k).GetName() for k in range(layer.GetLayerDefn().GetFieldCount())]
        for feature in layer:
            geometry = feature.GetGeometryRef()
            if geometry.GetGeometryCount() > 0:
                geometry = geometry.GetGeometryRef(0)
            first, last = geometry.GetPoint_2D(0), geometry.GetPoint_2D(geometry.GetPointCount() - 1)
            f_elev = feature.GetField("F_ELEV") if "F_ELEV" in names else 0
            t_elev = feature.GetField("T_ELEV") if "T_ELEV" in names else 0
            a = nodes.setdefault((first, f_elev or 0), len(nodes))
            b = nodes.setdefault((last, t_elev or 0), len(nodes))
            oneway = feature.GetField("Oneway")
            fid = feature.GetFID()
            self.edges[fid] = (a, b, feature.GetField("Minutes"), feature.GetField("Meters"), oneway)
            self.degree[a] += 1
            self.degree[b] += 1
            if zone_field:
                self.zone_of[fid] = feature.GetField(zone_field)
            if oneway != "TF":
                self.out[a].append((fid, ALONG))
            if oneway != "FT":
                self.out[b].append((fid, AGAINST))
        self.banned = set()
        turns = source.GetLayerByName("RestrictedTurns")
        if turns is not None:
            for turn in turns:
                self.banned.add((turn.GetField("Edge1FID"), turn.GetField("Edge2FID")))
        self.u_turns = u_turns

    def allows(self, edge, direction):
        return self.edges[edge][4] != ("TF" if direction == ALONG else "FT")

    def allows_u_turn(self, node):
        degree = self.degree[node]
        return {"allow": True, "never": False, "dead-ends": degree == 1,
                "dead-ends-and-intersections": degree != 2}[self.u_turns]

    def leg(self, origin, destination, leave=None, arrive=None):
        """Least minutes, and the meters of that path, from one place (edge, position along it) to another. `leave`
        and `arrive` fix the direction in which the vehicle drives off the first edge and onto the last; None lets it
        turn at the stop."""
        (e1, p1), (e2, p2) = origin, destination
        best = (math.inf, math.inf)
        if e1 == e2:
            _, _, minutes, meters, _ = self.edges[e1]
            for direction, ahead in ((ALONG, p2 >= p1), (AGAINST, p2 <= p1)):
                if ahead and leave in (None, direction) and arrive in (None, direction) and self.allows(e1, direction):
                    best = min(best, (abs(p2 - p1) * minutes, abs(p2 - p1) * meters))
        # States are (edge, direction): the edge has just been driven that way, up to its end node.
        queue = []
        settled = set()
        _, _, minutes, meters, _ = self.edges[e1]
        for direction, part in ((ALONG, 1 - p1), (AGAINST, p1)):
            if leave in (None, direction) and self.allows(e1, direction):
                heapq.heappush(queue, (part * minutes, part * meters, e1, direction))
        _, _, last_minutes, last_meters, _ = self.edges[e2]
        while queue:
            cost, length, edge, direction = heapq.heappop(queue)
            if cost >= best[0]:
                break
            if (edge, direction) in settled:
                continue
            settled.add((edge, direction))
            node = self.edges[edge][1] if direction == ALONG else self.edges[edge][0]
            for following, ahead in self.out[node]:
                if (edge, following) in self.banned:
                    continue
                if following == edge and ahead != direction and not self.allows_u_turn(node):
                    continue
                if following == e2 and arrive in (None, ahead):
                    part = p2 if ahead == ALONG else 1 - p2
                    best = min(best, (cost + part * last_minutes, length + part * last_meters))
                if (following, ahead) not in settled:
                    _, _, f_minutes, f_meters, _ = self.edges[following]
                    heapq.heappush(queue, (cost + f_minutes, length + f_meters, following, ahead))
        return best


def read_table(folder, name):
    """The features of an exported sublayer: properties, with the geometry under "_shape"; none when not exported."""
    path = os.path.join(folder, name + ".geojson")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as file:
        features = json.load(file)["features"]
    rows = []
    for feature in features:
        row = dict(feature["properties"])
        row["_shape"] = feature.get("geometry")
        rows.append(row)
    return rows


def number(row, field, fallback=None):
    value = row.get(field)
    return float(value) if value not in ("", None) else fallback


def text(row, field):
    value = row.get(field)
    return "" if value is None else str(value)


class Clock:
    """Turns the times of the tables into UTC moments and the local times of places."""

    def __init__(self, streets, zone, zones, utc_inputs):
        self.streets = streets
        self.zone = ZoneInfo(zone) if zone else None
        self.zones = {key: ZoneInfo(name) for key, name in zones.items()}
        self.utc_inputs = utc_inputs

    def zone_at(self, place):
        if place is None or not self.zones:
            return self.zone
        return self.zones.get(self.streets.zone_of.get(place[0]), self.zone)

    def written_zone_at(self, place):
        """The zone of the times that the solve writes at `place`: a layer in UTC writes all of them in UTC."""
        if self.utc_inputs and self.zone_at(place) is not None:
            return ZoneInfo("UTC")
        return self.zone_at(place)

    @staticmethod
    def parse(value):
        return datetime.datetime.fromisoformat(value) if value not in ("", None) else None

    def utc_of_stamp(self, value):
        """A moment that carries its offset, or a UTC moment without one."""
        moment = self.parse(value)
        if moment is None:
            return None
        return moment.astimezone(UTC) if moment.tzinfo else moment.replace(tzinfo=UTC)

    def input_to_utc(self, value, place, day=None):
        """An input time, local at `place` unless the inputs are in UTC; a time of day alone is on `day`."""
        moment = self.parse(value)
        if moment is None:
            return None
        if moment.tzinfo:
            return moment.astimezone(UTC)
        zone = UTC if self.utc_inputs else (self.zone_at(place) or UTC)
        if moment.date() == TIME_OF_DAY and day is not None:
            moment = datetime.datetime.combine(day, moment.time())
        return moment.replace(tzinfo=zone).astimezone(UTC)

    def local_day(self, moment, place):
        zone = UTC if self.utc_inputs else (self.zone_at(place) or UTC)
        return moment.astimezone(zone).date()


class Findings:
    """What is wrong, and how much of each kind of rule was there to check."""

    seen = defaultdict(int)

    def __init__(self):
        self.problems = []

    def expect(self, condition, message):
        if not condition:
            self.problems.append(message)
        return condition


class Problem:
    """The exported tables of one solved layer."""

    def __init__(self, folder, kind):
        self.kind = kind
        table = lambda name: read_table(folder, name)
        self.orders = table("Orders")
        self.routes = table("Routes")
        self.depots = {row["Name"]: row for row in table("Depots")}
        self.visits = table("DepotVisits")
        self.breaks = table("Breaks")
        self.renewals = table("RouteRenewals")
        self.pairs = table("OrderPairs")
        self.order_specialties = table("OrderSpecialties")
        self.route_specialties = table("RouteSpecialties")
        self.route_zones = table("RouteZones")
        self.zones = {row["Name"]: row for row in table("Zones")}
        self.vrp = kind == "vrp"


def place_of(row):
    if row is None or row.get("SourceOID") is None:
        return None
    return int(row["SourceOID"]), float(row["PosAlong"])


class RouteCheck:
    """Walks the stops of one route in their order."""

    def __init__(self, problem, streets, clock, units, found, route, stops):
        self.problem, self.streets, self.clock, self.found = problem, streets, clock, found
        self.minutes_per_unit, self.meters_per_unit = units
        self.route, self.stops = route, stops
        self.name = route["Name"]
        # Each drive between two different places takes this much longer.
        self.delay = self.minutes(route, "ArriveDepartDelay")

    def minutes(self, row, field):
        return number(row, field, 0) * self.minutes_per_unit

    def span(self, row, field):
        return datetime.timedelta(minutes=self.minutes(row, field))

    def say(self, stop, message):
        return f"route {self.name} stop {stop['row'].get('Sequence')}: {message}"

    def times(self, stop):
        """The UTC arrival and departure of a stop; the one that the table leaves empty follows from the other."""
        row = stop["row"]
        if self.problem.vrp:
            arrive, depart = (self.clock.utc_of_stamp(row.get(f)) for f in ("ArriveTimeUTC", "DepartTimeUTC"))
        else:
            arrive, depart = (self.clock.utc_of_stamp(row.get(f)) for f in ("ArriveTime", "DepartTime"))
        stay = self.span(row, "WaitTime") + self.span(row, "ServiceTime")
        if arrive is None and depart is not None:
            arrive = depart - stay
        if depart is None and arrive is not None:
            depart = arrive + stay
        return arrive, depart

    def check_local_time(self, stop, place):
        """The local times of a stop are its UTC times in the zone of its place, or in UTC where the layer says so."""
        zone = self.clock.written_zone_at(place)
        if zone is None:
            return
        Findings.seen["zone " + zone.key] = 1
        row = stop["row"]
        for local_field, utc_field in (("ArriveTime", "ArriveTimeUTC"), ("DepartTime", "DepartTimeUTC")):
            local = self.clock.parse(row.get(local_field))
            if local is None:
                continue
            if self.problem.vrp:
                utc = self.clock.utc_of_stamp(row.get(utc_field))
                expected = utc.astimezone(zone).replace(tzinfo=None)
                self.found.expect(abs(local - expected) < CLOCK_SLACK,
                                  self.say(stop, f"{local_field} {local} is not {expected}, local at {zone.key}"))
            else:
                offset = local.astimezone(zone).utcoffset()
                self.found.expect(local.utcoffset() == offset,
                                  self.say(stop, f"{local_field} {local} has not the offset {offset} of {zone.key}"))

    def check_window(self, stop, place, begins, label):
        """Service begins within a window, or late by what the row says and no later than it allows."""
        row = stop["row"]
        day = self.clock.local_day(begins, place)
        windows = []
        for suffix in ("", "2"):
            start = self.clock.input_to_utc(row.get("TimeWindowStart" + suffix), place, day)
            end = self.clock.input_to_utc(row.get("TimeWindowEnd" + suffix), place, day)
            if start is None and end is None:
                continue
            limit = number(row, "MaxViolationTime" + suffix)
            windows.append((start, end, None if limit is None else limit * self.minutes_per_unit))
        if not windows:
            return
        Findings.seen["windows"] += 1
        candidates = [w for w in windows if w[0] is None or w[0] - CLOCK_SLACK <= begins]
        if not self.found.expect(candidates, self.say(stop, f"{label} begins at {begins}, before its window")):
            return
        late = min(max(0.0, (begins - end).total_seconds() / 60) if end else 0.0 for _, end, _ in candidates)
        chosen = min(candidates, key=lambda w: max(0.0, (begins - w[1]).total_seconds() / 60) if w[1] else 0.0)
        limit = chosen[2]
        if late > 0:
            Findings.seen["late"] += 1
        if limit is not None:
            self.found.expect(late <= limit + 1 / 60, self.say(stop, f"{label} is {late:.3f} minutes late, more than "
                                                                    f"the {limit} that its window allows"))
        if "ViolationTime" in row:
            self.found.expect(abs(late - self.minutes(row, "ViolationTime")) < 1 / 60,
                              self.say(stop, f"{label} is {late:.3f} minutes late, the row says "
                                             f"{row.get('ViolationTime')}"))

    def walk(self):
        """Checks every leg and stop; returns the route's travel minutes, meters, waits, services and lateness."""
        found = self.found
        totals = defaultdict(float)
        previous = None  # (place, states) of the last located stop
        previous_depart = None
        # The parts of the leg driven so far, when breaks split it.
        split_minutes = split_meters = 0.0
        cumul_travel = cumul_meters = 0.0
        for stop in self.stops:
            row = stop["row"]
            stated_minutes = self.minutes(row, "FromPrevTravelTime")
            stated_meters = number(row, "FromPrevDistance", 0) * self.meters_per_unit
            cumul_travel += stated_minutes
            cumul_meters += stated_meters
            arrive, depart = self.times(stop)
            stop["arrive"], stop["depart"] = arrive, depart
            if previous_depart is not None and arrive is not None:
                expected = previous_depart + datetime.timedelta(minutes=stated_minutes)
                found.expect(abs(arrive - expected) < CLOCK_SLACK, self.say(stop, f"arrives at {arrive}, not at "
                                                                                  f"{expected}"))
            if arrive is not None and depart is not None:
                stay = self.span(row, "WaitTime") + self.span(row, "ServiceTime")
                found.expect(abs(depart - arrive - stay) < CLOCK_SLACK,
                             self.say(stop, "its departure is not its arrival, wait and service"))
            if self.problem.vrp and "CumulTravelTime" in row:
                found.expect(near(cumul_travel, self.minutes(row, "CumulTravelTime")),
                             self.say(stop, f"CumulTravelTime {row['CumulTravelTime']}, the legs give {cumul_travel}"))
                found.expect(near(cumul_meters, number(row, "CumulDistance", 0) * self.meters_per_unit, 1e-4),
                             self.say(stop, f"CumulDistance {row['CumulDistance']}, the legs give {cumul_meters} m"))
            totals["wait"] += self.minutes(row, "WaitTime")
            totals["service " + stop["kind"]] += self.minutes(row, "ServiceTime")
            totals["violation"] += self.minutes(row, "ViolationTime")
            begins = arrive + self.span(row, "WaitTime") if arrive else None
            stop["begins"] = begins
            place = stop.get("place")
            if stop["kind"] == "break":
                split_minutes += stated_minutes
                split_meters += stated_meters
                self.check_window(stop, self.route_place(), begins, "its break")
                previous_depart = depart
                continue
            self.check_local_time(stop, place)
            if stop["kind"] == "order":
                self.check_window(stop, place, begins, f"order {row['Name']}")
            elif begins is not None:
                self.check_depot_window(stop, place)
            states = stop["states"]
            if None not in states:
                Findings.seen["curbs"] += 1
            if previous is not None and place is not None and previous[0] is not None:
                reached = []
                best = (math.inf, math.inf)
                delay = self.delay if place != previous[0] else 0.0
                if delay:
                    Findings.seen["delays"] += 1
                for state in states:
                    for before in previous[1]:
                        leg = self.streets.leg(previous[0], place, before, state)
                        leg = (leg[0] + delay, leg[1])
                        best = min(best, leg)
                        if near(leg[0], split_minutes + stated_minutes) and \
                                near(leg[1], split_meters + stated_meters, 1e-4):
                            reached.append(state)
                            break
                found.expect(reached, self.say(stop, f"leg of {split_minutes + stated_minutes} minutes and "
                                                     f"{split_meters + stated_meters} m where the streets give "
                                                     f"{best[0]} minutes and {best[1]} m"))
                if reached:
                    states = reached
                totals["travel"] += split_minutes + stated_minutes
                totals["meters"] += split_meters + stated_meters
            else:
                found.expect(split_minutes + stated_minutes == 0 or previous is None,
                             self.say(stop, "a leg from or to no place takes time"))
            if previous is None and place is None:
                pass
            previous = (place, states)
            previous_depart = depart
            split_minutes = split_meters = 0.0
        self.check_break_local_times()
        return totals

    def check_break_local_times(self):
        """A break at the start or the end of its drive takes its local time from the stop that it touches; a break
        partway may lie in any time zone that the drive crosses, which the stops do not tell."""
        for k, stop in enumerate(self.stops):
            if stop["kind"] != "break" or number(stop["row"], "RelativePosition") not in (0.0, 1.0):
                continue
            step = -1 if number(stop["row"], "RelativePosition") == 0 else 1
            j = k + step
            while 0 <= j < len(self.stops) and self.stops[j]["kind"] == "break":
                j += step
            if 0 <= j < len(self.stops):
                self.check_local_time(stop, self.stops[j].get("place"))

    def route_place(self):
        """Where the route starts, for the local day of its breaks."""
        for stop in self.stops:
            if stop.get("place") is not None:
                return stop["place"]
        return None

    def check_depot_window(self, stop, place):
        """A route leaves its start depot, and begins any other visit of a depot, within one of the depot's windows."""
        depot = self.problem.depots.get(text(stop["row"], "DepotName"))
        if depot is None:
            return
        day = self.clock.local_day(stop["begins"], place)
        windows = []
        for suffix in ("", "2"):
            start = self.clock.input_to_utc(depot.get("TimeWindowStart" + suffix), place, day)
            end = self.clock.input_to_utc(depot.get("TimeWindowEnd" + suffix), place, day)
            if start or end:
                windows.append((start, end))
        if not windows:
            return
        Findings.seen["depot windows"] += 1
        if len(windows) > 1:
            Findings.seen["second depot windows"] += 1
        moment = stop["depart"] if int(stop["row"]["VisitType"]) == 1 else stop["begins"]
        inside = [(start, end) for start, end in windows
                  if (not start or moment >= start - CLOCK_SLACK) and (not end or moment <= end + CLOCK_SLACK)]
        spans = " or ".join(f"{start or '...'} to {end or '...'}" for start, end in windows)
        self.found.expect(inside, self.say(stop, f"the depot is visited at {moment}, outside its window {spans}"))


def curb_states(row):
    """The directions in which a vehicle may pass a stop: None where it may turn there, else one or both ways, each
    kept through the stop."""
    approach = row.get("ArriveCurbApproach")
    if approach is None:
        approach = row.get("CurbApproach")
    approach = int(approach or 0)
    if approach in (RIGHT_SIDE, LEFT_SIDE):
        side = int(row.get("SideOfEdge") or RIGHT_SIDE)
        return [(approach == RIGHT_SIDE) == (side == RIGHT_SIDE)]
    if approach == NO_U_TURN:
        return [ALONG, AGAINST]
    return [None]


def violated_constraints(row):
    return [int(row[f"ViolatedConstraint_{k}"]) for k in range(1, 5) if row.get(f"ViolatedConstraint_{k}") is not None]


def check_unreachable(found, problem, streets, order):
    """An order said to be unreachable: no route can drive from its start depot to the order and on to its end depot,
    in any direction that the curb approaches allow."""
    Findings.seen["unreachable"] += 1
    place = place_of(order)
    if place is None:
        return
    for route in problem.routes:
        start, end = (problem.depots.get(text(route, field)) for field in ("StartDepotName", "EndDepotName"))
        if place_of(start) is None or place_of(end) is None:
            continue
        for state in curb_states(order):
            out = min(streets.leg(place_of(start), place, leave, state)[0] for leave in curb_states(start))
            back = min(streets.leg(place, place_of(end), state, arrive)[0] for arrive in curb_states(end))
            if not found.expect(math.isinf(out) or math.isinf(back),
                                f"order {order['Name']} is said to be unreachable, but {route['Name']} gets there "
                                f"in {out} minutes and back in {back}"):
                return


def check(problem, streets, clock, units):
    found = Findings()
    minutes_per_unit, meters_per_unit = units
    vrp = problem.vrp
    excluded_order = 0 if vrp else 3
    by_route = defaultdict(list)
    names = [text(o, "Name") for o in problem.orders if text(o, "RouteName")]
    found.expect(len(names) == len(set(names)), "an order is routed twice")
    for order in problem.orders:
        if text(order, "RouteName"):
            by_route[order["RouteName"]].append({"kind": "order", "row": order, "place": place_of(order),
                                                 "states": curb_states(order)})
        elif order.get("AssignmentRule") != excluded_order:
            if found.expect(order.get("ViolatedConstraint_1") is not None,
                            f"order {order['Name']} is neither routed nor says why"):
                Findings.seen["left out"] += 1
            if UNREACHABLE in violated_constraints(order):
                check_unreachable(found, problem, streets, order)
    for visit in problem.visits:
        depot = problem.depots.get(text(visit, "DepotName"))
        by_route[visit["RouteName"]].append({"kind": "depot" if visit["VisitType"] != 3 else "renewal", "row": visit,
                                             "place": place_of(depot), "states": curb_states(depot or {})})
    for rest in problem.breaks:
        if rest.get("Sequence") is not None:
            by_route[rest["RouteName"]].append({"kind": "break", "row": rest})
    paired_firsts = {text(pair, "FirstOrderName") for pair in problem.pairs}
    paired_seconds = {text(pair, "SecondOrderName") for pair in problem.pairs}
    renewal_depots = defaultdict(dict)
    for renewal in problem.renewals:
        renewal_depots[text(renewal, "RouteName")][text(renewal, "DepotName")] = renewal
    checked = 0
    known_routes = {route["Name"] for route in problem.routes}
    for name in by_route:
        found.expect(name in known_routes, f"stops name the unknown route {name}")
    for route in problem.routes:
        name = route["Name"]
        stops = sorted(by_route.get(name, []), key=lambda stop: int(stop["row"]["Sequence"]))
        orders_on = [s for s in stops if s["kind"] == "order"]
        found.expect(len(orders_on) == int(number(route, "OrderCount", 0)),
                     f"route {name} counts {route.get('OrderCount')} orders but serves {len(orders_on)}")
        if not orders_on:
            continue
        checked += 1
        excluded_route = 0 if vrp else 2
        found.expect(route.get("AssignmentRule") != excluded_route, f"the excluded route {name} serves orders")
        sequences = [int(s["row"]["Sequence"]) for s in stops]
        if vrp:
            found.expect(sequences == list(range(1, len(stops) + 1)), f"route {name} does not number its stops 1, 2, "
                                                                      f"...: {sequences}")
        else:
            found.expect(all(a < b for a, b in zip(sequences, sequences[1:])), f"route {name} repeats a sequence")
        found.expect(stops[0]["kind"] == "depot" and stops[-1]["kind"] == "depot",
                     f"route {name} does not start and end at depots")
        for stop, depot_field in ((stops[0], "StartDepotName"), (stops[-1], "EndDepotName")):
            if stop["kind"] == "depot":
                found.expect(text(stop["row"], "DepotName") == text(route, depot_field),
                             f"route {name} uses depot {stop['row'].get('DepotName')} for its {depot_field}")
        walker = RouteCheck(problem, streets, clock, units, found, route, stops)
        totals = walker.walk()
        check_anchors_and_depot_times(found, walker, stops, vrp)
        check_loads(found, route, stops, paired_firsts, paired_seconds, vrp)
        check_renewals(found, route, stops, renewal_depots[name], minutes_per_unit)
        check_breaks(found, walker, route, [b for b in problem.breaks if text(b, "RouteName") == name])
        check_route_totals(found, walker, route, stops, totals, units, problem)
    return found.problems, checked


def check_anchors_and_depot_times(found, walker, stops, vrp):
    """An anchored order is the first or the last order of its route. An order's goods reach the start depot by the
    time the route leaves it, and it is back at the end depot by the time they must leave."""
    name = walker.name
    orders = [s for s in stops if s["kind"] == "order"]
    for k, stop in enumerate(orders):
        row = stop["row"]
        anchor = {4: "first", 5: "last"}.get(row.get("AssignmentRule")) if vrp else \
            {1: "first", 2: "last"}.get(row.get("AnchorRule"))
        if anchor:
            Findings.seen["anchors"] += 1
            found.expect(k == (0 if anchor == "first" else len(orders) - 1),
                         f"order {row['Name']} is anchored {anchor} but is order {k + 1} of {len(orders)} on {name}")
        first, last = stops[0], stops[-1]
        # Both times are local at the order.
        inbound = walker.clock.input_to_utc(row.get("InboundArriveTime"), stop.get("place"))
        if inbound:
            Findings.seen["depot times"] += 1
            found.expect(first["depart"] >= inbound - CLOCK_SLACK, f"route {name} leaves at {first['depart']}, before "
                                                                   f"the goods of {row['Name']} arrive at {inbound}")
        outbound = walker.clock.input_to_utc(row.get("OutboundDepartTime"), stop.get("place"))
        if outbound:
            Findings.seen["depot times"] += 1
            found.expect(last["arrive"] <= outbound + CLOCK_SLACK, f"route {name} is back at {last['arrive']}, after "
                                                                   f"{row['Name']} must leave at {outbound}")


def check_loads(found, route, stops, paired_firsts, paired_seconds, vrp):
    """Each capacity dimension: what the depots load and unload is what the orders between them deliver and pick up,
    and the load stays within the capacity. Goods of a pair ride from the first order to the second."""
    name = route["Name"]
    for k in DIMENSIONS:
        capacity = number(route, f"Capacity_{k}")
        quantities = [number(s["row"], f, 0) for s in stops if s["kind"] == "order"
                      for f in (f"DeliveryQuantity_{k}", f"PickupQuantity_{k}")]
        if capacity is None and not any(quantities):
            continue
        # The depot visits split the route into parts; each part starts with what its first visit loads.
        load = 0.0
        delivered = picked = 0.0
        opening = None
        for stop in stops:
            row = stop["row"]
            if stop["kind"] in ("depot", "renewal"):
                loaded = number(row, f"LoadedQuantity_{k}", 0)
                unloaded = number(row, f"UnloadedQuantity_{k}", 0)
                if opening is not None:
                    found.expect(near(unloaded, picked), f"route {name} unloads {unloaded} of dimension {k} at "
                                                         f"sequence {row['Sequence']} after picking up {picked}")
                    found.expect(near(opening[1], delivered),
                                 f"route {name} loads {opening[1]} of dimension {k} at sequence {opening[0]} and "
                                 f"delivers {delivered} before its next depot")
                load += loaded - unloaded
                opening = (row["Sequence"], loaded)
                delivered = picked = 0.0
            elif stop["kind"] == "order":
                delivery = number(row, f"DeliveryQuantity_{k}", 0)
                pickup = number(row, f"PickupQuantity_{k}", 0)
                if row["Name"] not in paired_seconds:
                    delivered += delivery
                if row["Name"] not in paired_firsts:
                    picked += pickup
                load += pickup - delivery
            if not found.expect(load >= -1e-9 and (capacity is None or load <= capacity + 1e-9),
                                f"route {name} carries {load} of dimension {k} at sequence {row['Sequence']}, "
                                f"outside 0 to its capacity of {capacity}"):
                break
        found.expect(abs(load) < 1e-6, f"route {name} ends with {load} of dimension {k} on board")


def check_renewals(found, route, stops, allowed, minutes_per_unit):
    """Renewals at the depots listed for the route, with their service times; the counts and sequences agree."""
    name = route["Name"]
    renewals = [s for s in stops if s["kind"] == "renewal"]
    sequences = defaultdict(list)
    for stop in renewals:
        depot = text(stop["row"], "DepotName")
        renewal = allowed.get(depot)
        if not found.expect(renewal is not None, f"route {name} renews at {depot}, which it may not"):
            continue
        found.expect(near(number(stop["row"], "ServiceTime", 0), number(renewal, "ServiceTime", 0)),
                     f"route {name} renews at {depot} for {stop['row']['ServiceTime']}, not for "
                     f"{renewal.get('ServiceTime')}")
        sequences[depot].append(str(stop["row"]["Sequence"]))
        Findings.seen["renewals"] += 1
    if "RenewalCount" in route:
        found.expect(int(number(route, "RenewalCount", 0)) == len(renewals),
                     f"route {name} counts {route.get('RenewalCount')} renewals and makes {len(renewals)}")
    for depot, renewal in allowed.items():
        found.expect(text(renewal, "Sequences").split() == sequences.get(depot, []),
                     f"the renewal of {name} at {depot} lists sequences {renewal.get('Sequences')!r}, the visits are "
                     f"{sequences.get(depot, [])}")


def check_breaks(found, walker, route, breaks):
    """A used route takes its breaks in the order of their precedence. It takes every break with a time window; of
    breaks by travel or work time, only those that it needs: the ones it leaves out come after the ones it takes, and
    by the time it comes to its end depot it has not reached the limit of the first one left out. A break by travel
    time comes before the travel since the last one exceeds its limit, and the last limit holds to the end too; a
    break by work time begins before the work since the start of the route (all but waiting) exceeds its limit."""
    name = route["Name"]
    taken = {id(s["row"]) for s in walker.stops if s["kind"] == "break"}
    ordered = sorted(breaks, key=lambda b: int(b.get("Precedence") or 1))
    skipped = [rest for rest in ordered if id(rest) not in taken]
    for rest in skipped:
        found.expect(rest.get("TimeWindowStart") is None and rest.get("TimeWindowEnd") is None,
                     f"route {name} does not take its break of precedence {rest.get('Precedence')}")
    found.expect(all(id(rest) not in taken for rest in ordered[len(ordered) - len(skipped):]),
                 f"route {name} leaves out a break before one that it takes")
    sequences = [int(rest["Sequence"]) for rest in ordered if id(rest) in taken]
    found.expect(sequences == sorted(sequences), f"route {name} takes its breaks out of the order of precedence")
    travel = waits = 0.0
    travel_limit = None
    start = walker.stops[0]["arrive"]
    for stop in walker.stops:
        row = stop["row"]
        travel += walker.minutes(row, "FromPrevTravelTime")
        if stop["kind"] != "break":
            waits += walker.minutes(row, "WaitTime")
            continue
        Findings.seen["breaks"] += 1
        limit = number(row, "MaxTravelTimeBetweenBreaks")
        if limit is not None:
            found.expect(travel <= limit * walker.minutes_per_unit + 1e-6,
                         f"route {name} travels {travel:.3f} minutes before its break at sequence {row['Sequence']}")
            travel_limit = limit * walker.minutes_per_unit
        limit = number(row, "MaxCumulWorkTime")
        if limit is not None:
            work = (stop["arrive"] - start).total_seconds() / 60 - waits
            found.expect(work <= limit * walker.minutes_per_unit + 1 / 60,
                         f"route {name} works {work:.3f} minutes before its break at sequence {row['Sequence']}")
        waits += walker.minutes(row, "WaitTime")
        travel = 0.0
    if skipped:
        travel_limit = number(skipped[0], "MaxTravelTimeBetweenBreaks", math.inf) * walker.minutes_per_unit
        work_limit = number(skipped[0], "MaxCumulWorkTime")
        if work_limit is not None:
            # The route has done its work when it comes to its end depot: the unloading there needs no break.
            work = (walker.stops[-1]["arrive"] - start).total_seconds() / 60 - waits
            found.expect(work <= work_limit * walker.minutes_per_unit + 1 / 60,
                         f"route {name} works {work:.3f} minutes but leaves out its break of precedence "
                         f"{skipped[0].get('Precedence')}")
    if travel_limit is not None:
        found.expect(travel <= travel_limit + 1e-6, f"route {name} travels {travel:.3f} minutes after its last break")


def check_route_totals(found, walker, route, stops, totals, units, problem):
    minutes_per_unit, meters_per_unit = units
    name = route["Name"]
    start, end = stops[0]["arrive"], stops[-1]["depart"]
    total = (end - start).total_seconds() / 60
    service = sum(v for k, v in totals.items() if k.startswith("service "))
    found.expect(near(totals["travel"], walker.minutes(route, "TotalTravelTime")),
                 f"route {name}: total travel time {route.get('TotalTravelTime')}, the legs give {totals['travel']}")
    found.expect(near(totals["meters"], number(route, "TotalDistance", 0) * meters_per_unit, 1e-4),
                 f"route {name}: total distance {route.get('TotalDistance')}, the legs give {totals['meters']} m")
    found.expect(near(total, walker.minutes(route, "TotalTime")),
                 f"route {name}: total time {route.get('TotalTime')}, its stops give {total} minutes")
    found.expect(near(total, totals["travel"] + totals["wait"] + service),
                 f"route {name}: time is not travel, waits and service")
    for field, value in (("TotalWaitTime", totals["wait"]), ("TotalViolationTime", totals["violation"]),
                         ("TotalOrderServiceTime", totals["service order"]),
                         ("TotalBreakServiceTime", totals["service break"]),
                         ("TotalRenewalServiceTime", totals["service renewal"])):
        if field in route:
            found.expect(near(value, walker.minutes(route, field)), f"route {name}: {field} {route.get(field)}, its "
                                                                    f"stops give {value} minutes")
    for field, label in (("StartTime", start), ("EndTime", end)):
        stamp = route.get(field)
        if stamp and problem.vrp:
            stamp = route.get(field + "UTC")
        if stamp:
            moment = walker.clock.utc_of_stamp(stamp)
            found.expect(abs(moment - label) < CLOCK_SLACK, f"route {name}: {field} {stamp}, its stops give {label}")
    # The start of the workday.
    place = stops[0].get("place")
    day = walker.clock.local_day(start, place)
    if problem.vrp:
        earliest = walker.clock.input_to_utc(route.get("EarliestStartTime"), place, day)
        latest = walker.clock.input_to_utc(route.get("LatestStartTime"), place, day)
    else:
        earliest = None
        if route.get("EarliestStartDate") and route.get("EarliestStartTime"):
            earliest = walker.clock.input_to_utc(f"{route['EarliestStartDate'][:10]}T{route['EarliestStartTime']}",
                                                 place)
        flexibility = number(route, "StartFlexibility")
        latest = earliest + datetime.timedelta(minutes=flexibility * minutes_per_unit) \
            if earliest and flexibility is not None else None
    if earliest:
        found.expect(start >= earliest - CLOCK_SLACK, f"route {name} starts at {start}, before {earliest}")
    if latest:
        found.expect(start <= latest + CLOCK_SLACK, f"route {name} starts at {start}, after {latest}")
    orders_on = sum(1 for s in stops if s["kind"] == "order")
    most = number(route, "MaxOrderCount")
    if most is not None:
        found.expect(orders_on <= most, f"route {name} serves {orders_on} orders, more than {most}")
    for field, value in (("MaxTotalTime", total), ("MaxTotalTravelTime", totals["travel"])):
        limit = number(route, field)
        if limit is not None:
            found.expect(value <= limit * minutes_per_unit + 1e-6, f"route {name} takes {value}, above its {field}")
    limit = number(route, "MaxTotalDistance")
    if limit is not None:
        found.expect(totals["meters"] <= limit * meters_per_unit * (1 + 1e-9),
                     f"route {name} drives {totals['meters']} m, above its MaxTotalDistance")
    # Costs: unpaid breaks do not count as time.
    unpaid = sum(walker.minutes(s["row"], "ServiceTime") for s in stops
                 if s["kind"] == "break" and s["row"].get("IsPaid") == 0)
    paid_time = (total - unpaid) / minutes_per_unit
    overtime_start = number(route, "OvertimeStartTime", math.inf)
    regular = min(paid_time, overtime_start) * number(route, "CostPerUnitTime", 1)
    overtime = max(0.0, paid_time - overtime_start) * number(route, "CostPerUnitOvertime", 0)
    distance = totals["meters"] / meters_per_unit * number(route, "CostPerUnitDistance", 0)
    for field, value in (("RegularTimeCost", regular), ("OvertimeCost", overtime), ("DistanceCost", distance)):
        if route.get(field) is not None:
            found.expect(near(value, number(route, field)), f"route {name}: {field} {route.get(field)}, its time and "
                                                            f"distance give {value}")
    cost = number(route, "FixedCost", 0) + regular + overtime + distance
    found.expect(near(cost, number(route, "TotalCost", 0)), f"route {name}: cost {route.get('TotalCost')}, its time "
                                                            f"and distance give {cost}")


def check_pairs_specialties_and_zones(problem, minutes_per_unit):
    """The two orders of a pair ride together, the first before the second, within the transit time; a route has every
    specialty of its orders; a route's hard zone holds every order that it serves."""
    found = Findings()
    by_name = {order["Name"]: order for order in problem.orders}
    for pair in problem.pairs:
        first, second = by_name.get(pair["FirstOrderName"]), by_name.get(pair["SecondOrderName"])
        if not first or not second:
            continue
        if not first.get("RouteName") or not second.get("RouteName"):
            found.expect(not first.get("RouteName") and not second.get("RouteName"),
                         f"only one order of the pair {first['Name']}, {second['Name']} is routed")
            continue
        Findings.seen["pairs"] += 1
        found.expect(first["RouteName"] == second["RouteName"], f"the pair {first['Name']}, {second['Name']} is split")
        found.expect(int(first["Sequence"]) < int(second["Sequence"]), f"{second['Name']} is delivered before pickup")
        limit = number(pair, "MaxTransitTime")
        if limit is not None:
            transit = (Clock.parse(second["ArriveTimeUTC"]) - Clock.parse(first["DepartTimeUTC"])).total_seconds() / 60
            found.expect(transit <= limit * minutes_per_unit + 1e-6, f"the pair {first['Name']}, {second['Name']} "
                                                                     f"takes {transit} minutes")
    fold = str.upper if problem.vrp else (lambda name: name)
    has = defaultdict(set)
    for row in problem.route_specialties:
        has[fold(text(row, "RouteName"))].add(fold(text(row, "SpecialtyName")))
    for row in problem.order_specialties:
        order = by_name.get(row["OrderName"])
        if order and order.get("RouteName"):
            Findings.seen["specialties"] += 1
            found.expect(fold(text(row, "SpecialtyName")) in has[fold(order["RouteName"])],
                         f"order {order['Name']} needs {row['SpecialtyName']}, which {order['RouteName']} lacks")
    hard_zones = defaultdict(list)
    if problem.vrp:
        for zone in problem.route_zones:
            if zone.get("IsHardZone") in (1, None) and zone.get("_shape"):
                hard_zones[zone["RouteName"]].append(zone["_shape"])
    else:
        for route in problem.routes:
            zone = problem.zones.get(text(route, "ZoneName"))
            if zone and route.get("IsHardZone") in (1, None) and zone.get("_shape"):
                hard_zones[route["Name"]].append(zone["_shape"])
    shapes = {name: [ogr.CreateGeometryFromJson(json.dumps(shape)) for shape in zones]
              for name, zones in hard_zones.items()}
    for order in problem.orders:
        zones = shapes.get(order.get("RouteName"))
        if zones and order.get("_shape"):
            point = ogr.CreateGeometryFromJson(json.dumps(order["_shape"]))
            Findings.seen["zoned"] += 1
            # Degrees; about a decimetre of slack on the border.
            found.expect(any(zone.Buffer(1e-6).Contains(point) for zone in zones),
                         f"order {order['Name']} lies outside the hard zone of {order['RouteName']}")
    return found.problems


def parse_zones(value):
    zones = {}
    for item in filter(None, (value or "").split(",")):
        key, name = item.split("=")
        zones[int(key)] = name
    return zones


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("streets")
    parser.add_argument("results", help="the folder of the exported sublayers")
    parser.add_argument("--kind", default="vrp", choices=("vrp", "last-mile"))
    parser.add_argument("--time-units", default="Minutes", choices=SECONDS)
    parser.add_argument("--distance-units", default="Miles", choices=METERS)
    parser.add_argument("--u-turns", default="allow", choices=("allow", "never", "dead-ends",
                                                               "dead-ends-and-intersections"))
    parser.add_argument("--time-zone", help="the time zone of every street")
    parser.add_argument("--time-zone-field", help="the field of the streets that holds the ID of their time zone")
    parser.add_argument("--time-zones", help="ID=NAME pairs of the time zones, separated by commas")
    parser.add_argument("--utc-inputs", action="store_true",
                        help="the layer's time fields are in UTC: the input times, and the local times it writes")
    arguments = parser.parse_args()
    streets = Streets(arguments.streets, arguments.u_turns, arguments.time_zone_field)
    problem = Problem(arguments.results, arguments.kind)
    clock = Clock(streets, arguments.time_zone, parse_zones(arguments.time_zones), arguments.utc_inputs)
    units = (SECONDS[arguments.time_units] / 60, METERS[arguments.distance_units])
    problems, checked = check(problem, streets, clock, units)
    problems += check_pairs_specialties_and_zones(problem, units[0])
    for problem_text in problems:
        print(problem_text)
    seen = Findings.seen
    seen["time zones"] = sum(1 for key in list(seen) if key.startswith("zone "))
    print("seen: " + ", ".join(f"{key} {value}" for key, value in sorted(seen.items()) if not key.startswith("zone ")))
    print(f"checked {checked} routes and {len(problem.orders)} orders: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
