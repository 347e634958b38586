#!/usr/bin/python3
"""Checks a solved vehicle routing problem against the network, sharing no code with the product.

It reads the streets of a GeoPackage with GDAL, and the exported Orders, Routes and DepotVisits as CSV files; it
recomputes every leg with a Dijkstra of its own over the streets (one-ways, banned turns of two edges, U-turns
anywhere), and checks the times, loads, limits and costs that the tables state. It prints what it finds wrong and ends
with status 1, or ends with status 0.

    check_vrp.py STREETS.gpkg ORDERS.csv ROUTES.csv VISITS.csv --depots DEPOTS.csv [--breaks BREAKS.csv]
                 [--pairs ORDERPAIRS.csv] [--order-specialties OS.csv] [--route-specialties RS.csv]
                 [--time-units Minutes] [--distance-units Miles]

A break lies on the leg between the stops around it: the parts of that leg before and after it add up to the leg.
The load of a route that renews on its way is not checked.
"""

import argparse
import csv
import datetime
import heapq
import math
import sys
from collections import defaultdict

from osgeo import ogr

SECONDS = {"Seconds": 1, "Minutes": 60, "Hours": 3600, "Days": 86400}
METERS = {"Meters": 1, "Kilometers": 1000, "Miles": 1609.344, "Feet": 0.3048, "Yards": 0.9144,
          "NauticalMiles": 1852, "Inches": 0.0254, "Centimeters": 0.01, "Millimeters": 0.001, "Decimeters": 0.1}
TOLERANCE = 1e-5


def near(a, b, tolerance=TOLERANCE):
    return abs(a - b) <= tolerance * (1 + abs(a) + abs(b))


class Streets:
    """Edges between endpoints that share coordinates and elevation; costs in minutes and meters."""

    def __init__(self, path):
        source = ogr.Open(path)
        layer = source.GetLayerByName("Streets")
        nodes = {}
        self.edges = {}
        self.out = defaultdict(list)  # node -> [(edge, forward)]
        for feature in layer:
            geometry = feature.GetGeometryRef()
            if geometry.GetGeometryCount() > 0:
                geometry = geometry.GetGeometryRef(0)
            first, last = geometry.GetPoint_2D(0), geometry.GetPoint_2D(geometry.GetPointCount() - 1)
            f_elev = feature.GetField("F_ELEV") or 0
            t_elev = feature.GetField("T_ELEV") or 0
            a = nodes.setdefault((first, f_elev), len(nodes))
            b = nodes.setdefault((last, t_elev), len(nodes))
            oneway = feature.GetField("Oneway")
            fid = feature.GetFID()
            self.edges[fid] = (a, b, feature.GetField("Minutes"), feature.GetField("Meters"), oneway)
            if oneway != "TF":
                self.out[a].append((fid, True))
            if oneway != "FT":
                self.out[b].append((fid, False))
        self.banned = set()
        turns = source.GetLayerByName("RestrictedTurns")
        if turns is not None:
            for turn in turns:
                self.banned.add((turn.GetField("Edge1FID"), turn.GetField("Edge2FID")))

    def allows(self, edge, forward):
        oneway = self.edges[edge][4]
        return oneway != ("TF" if forward else "FT")

    def leg(self, origin, destination):
        """Least minutes, and the meters of that path, between two places (edge, position along the edge)."""
        (e1, p1), (e2, p2) = origin, destination
        best = (math.inf, math.inf)
        if e1 == e2:
            a, b, minutes, meters, _ = self.edges[e1]
            if p2 >= p1 and self.allows(e1, True):
                best = min(best, ((p2 - p1) * minutes, (p2 - p1) * meters))
            if p2 <= p1 and self.allows(e1, False):
                best = min(best, ((p1 - p2) * minutes, (p1 - p2) * meters))
        # States are (edge, forward): the edge has just been driven in that direction, up to its end node.
        queue = []
        settled = {}
        a, b, minutes, meters, _ = self.edges[e1]
        if self.allows(e1, True):
            heapq.heappush(queue, ((1 - p1) * minutes, (1 - p1) * meters, e1, True))
        if self.allows(e1, False):
            heapq.heappush(queue, (p1 * minutes, p1 * meters, e1, False))
        ta, tb, tminutes, tmeters, _ = self.edges[e2]
        while queue:
            cost, length, edge, forward = heapq.heappop(queue)
            if cost >= best[0]:
                break
            if (edge, forward) in settled:
                continue
            settled[(edge, forward)] = cost
            node = self.edges[edge][1] if forward else self.edges[edge][0]
            for following, ahead in self.out[node]:
                if (edge, following) in self.banned:
                    continue
                if following == e2:
                    part = p2 if ahead else 1 - p2
                    best = min(best, (cost + part * tminutes, length + part * tmeters))
                f_minutes, f_meters = self.edges[following][2], self.edges[following][3]
                if (following, ahead) not in settled:
                    heapq.heappush(queue, (cost + f_minutes, length + f_meters, following, ahead))
        return best


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as file:
        return list(csv.DictReader(file))


def number(row, field, fallback=None):
    text = row.get(field, "")
    return float(text) if text not in ("", None) else fallback


def moment(row, field):
    text = row.get(field, "")
    return datetime.datetime.fromisoformat(text) if text else None


def window_bound(row, field, served):
    """A bound of a time window; a time of day alone is on the day of the service."""
    bound = moment(row, field)
    if bound and bound.date() == datetime.date(1899, 12, 30):
        bound = datetime.datetime.combine(served.date(), bound.time())
    return bound


def place(row):
    return int(row["SourceOID"]), float(row["PosAlong"])


class Check:
    def __init__(self):
        self.problems = []

    def expect(self, condition, text):
        if not condition:
            self.problems.append(text)


def check(streets, orders, routes, visits, breaks, time_units, distance_units, paired_deliveries=frozenset()):
    found = Check()
    seconds = SECONDS[time_units]
    meters_per_unit = METERS[distance_units]
    minutes_per_unit = seconds / 60
    by_route = defaultdict(list)
    for order in orders:
        if order["RouteName"]:
            by_route[order["RouteName"]].append(("order", order))
        else:
            found.expect(order.get("ViolatedConstraint_1", "") != "",
                         f"order {order['Name']} is neither routed nor says why")
    for visit in visits:
        by_route[visit["RouteName"]].append(("visit", visit))
    for rest in breaks:
        if rest.get("Sequence"):
            by_route[rest["RouteName"]].append(("break", rest))
    depot_places = {}
    for visit in visits:
        depot_places.setdefault(visit["DepotName"], None)
    routed_names = [o["Name"] for o in orders if o["RouteName"]]
    found.expect(len(routed_names) == len(set(routed_names)), "an order is routed twice")
    checked_routes = 0
    for route in routes:
        name = route["Name"]
        stops = sorted(by_route.get(name, []), key=lambda stop: int(stop[1]["Sequence"]))
        if not stops:
            found.expect(number(route, "OrderCount", 0) in (0, None), f"route {name} counts orders it lacks")
            continue
        checked_routes += 1
        found.expect([int(s[1]["Sequence"]) for s in stops] == list(range(1, len(stops) + 1)),
                     f"route {name} does not number its stops 1, 2, ...")
        found.expect(stops[0][0] == "visit" and stops[-1][0] == "visit", f"route {name} does not start and end at depots")
        travel = distance = wait = service = 0.0
        load = peak = start_load = 0.0
        previous = None
        previous_depart = None
        # The parts of the leg driven so far, when breaks split it.
        split_minutes = split_meters = 0.0
        for kind, stop in stops:
            stated = number(stop, "FromPrevTravelTime", 0) * minutes_per_unit
            stated_meters = number(stop, "FromPrevDistance", 0) * meters_per_unit
            if previous_depart is not None:
                arrive = moment(stop, "ArriveTimeUTC")
                expected = previous_depart + datetime.timedelta(minutes=stated)
                found.expect(abs((arrive - expected).total_seconds()) < 1,
                             f"route {name} stop {stop['Sequence']}: arrives at {arrive}, not at {expected}")
            if kind == "break":
                split_minutes += stated
                split_meters += stated_meters
                start = moment(stop, "TimeWindowStart")
                begins = moment(stop, "ArriveTime") + datetime.timedelta(minutes=number(stop, "WaitTime", 0) * minutes_per_unit)
                if start:
                    start = window_bound(stop, "TimeWindowStart", begins)
                    end = window_bound(stop, "TimeWindowEnd", begins)
                    found.expect(start - datetime.timedelta(seconds=1) <= begins, f"a break of route {name} begins early")
                    if number(stop, "MaxViolationTime") == 0:
                        found.expect(begins <= end + datetime.timedelta(seconds=1), f"a break of route {name} begins late")
            else:
                here = stop["_place"]
                if previous is not None:
                    minutes, meters = streets.leg(previous, here)
                    found.expect(near(minutes, split_minutes + stated),
                                 f"route {name} stop {stop['Sequence']}: leg of {split_minutes + stated} minutes "
                                 f"where the streets give {minutes}")
                    found.expect(near(meters, split_meters + stated_meters, 1e-4),
                                 f"route {name} stop {stop['Sequence']}: leg of {split_meters + stated_meters} m "
                                 f"where the streets give {meters}")
                    travel += minutes
                    distance += meters
                split_minutes = split_meters = 0.0
            stop_wait = number(stop, "WaitTime", 0) * minutes_per_unit
            stop_service = number(stop, "ServiceTime", 0) * minutes_per_unit
            wait += stop_wait
            service += stop_service
            arrive = moment(stop, "ArriveTimeUTC")
            depart = moment(stop, "DepartTimeUTC")
            found.expect(abs((depart - arrive).total_seconds() - 60 * (stop_wait + stop_service)) < 1,
                         f"route {name} stop {stop['Sequence']}: its departure is not its arrival, wait and service")
            if kind == "order":
                # Goods for the depot ride from their pickup on; goods from it ride until their delivery, except a
                # paired delivery, which brings what its pickup took on.
                if stop["Name"] not in paired_deliveries:
                    start_load += number(stop, "DeliveryQuantity_1", 0)
                load += number(stop, "PickupQuantity_1", 0) - number(stop, "DeliveryQuantity_1", 0)
                peak = max(peak, load)
                begins = moment(stop, "ArriveTime") + datetime.timedelta(minutes=stop_wait)
                start = window_bound(stop, "TimeWindowStart", begins)
                end = window_bound(stop, "TimeWindowEnd", begins)
                if start:
                    found.expect(begins >= start - datetime.timedelta(seconds=1),
                                 f"order {stop['Name']} is served at {begins}, before its window")
                hard = number(stop, "MaxViolationTime") == 0
                if end and hard:
                    found.expect(begins <= end + datetime.timedelta(seconds=1),
                                 f"order {stop['Name']} is served at {begins}, after its hard window")
            previous_depart = depart
            if kind != "break":
                previous = here
        capacity = number(route, "Capacity_1")
        renews = any(kind == "visit" and stop.get("VisitType") == "3" for kind, stop in stops)
        most = start_load + peak
        if capacity is not None and not renews:
            found.expect(most <= capacity + 1e-9, f"route {name} carries {most} of a capacity of {capacity}")
        orders_on = sum(1 for kind, _ in stops if kind == "order")
        found.expect(orders_on == int(number(route, "OrderCount", -1)), f"route {name} counts {route['OrderCount']} "
                                                                        f"orders but serves {orders_on}")
        most = number(route, "MaxOrderCount")
        if most is not None:
            found.expect(orders_on <= most, f"route {name} serves {orders_on} orders, more than {most}")
        total = (moment(stops[-1][1], "DepartTimeUTC") - moment(stops[0][1], "ArriveTimeUTC")).total_seconds() / 60
        found.expect(near(travel, number(route, "TotalTravelTime") * minutes_per_unit),
                     f"route {name}: total travel time {route['TotalTravelTime']}, the legs give {travel}")
        found.expect(near(distance, number(route, "TotalDistance") * meters_per_unit, 1e-4),
                     f"route {name}: total distance {route['TotalDistance']}, the legs give {distance} m")
        found.expect(near(total, number(route, "TotalTime") * minutes_per_unit),
                     f"route {name}: total time {route['TotalTime']}, its stops give {total} minutes")
        found.expect(near(total, travel + wait + service), f"route {name}: time is not travel, waits and service")
        limit = number(route, "MaxTotalTime")
        if limit is not None:
            found.expect(total <= limit * minutes_per_unit + 1e-6, f"route {name} takes {total}, above its limit")
        cost = (number(route, "FixedCost", 0) + number(route, "CostPerUnitTime", 1) * total / minutes_per_unit +
                number(route, "CostPerUnitDistance", 0) * distance / meters_per_unit)
        if number(route, "OvertimeStartTime") is None:
            found.expect(near(cost, number(route, "TotalCost")), f"route {name}: cost {route['TotalCost']}, "
                                                                 f"its time and distance give {cost}")
    return found.problems, checked_routes


def check_pairs_and_specialties(orders, pairs, order_specialties, route_specialties, time_units):
    """The two orders of a pair ride together, the first before the second, within the transit time; a route has
    every specialty of its orders."""
    found = Check()
    by_name = {order["Name"]: order for order in orders}
    minutes_per_unit = SECONDS[time_units] / 60
    for pair in pairs:
        first, second = by_name.get(pair["FirstOrderName"]), by_name.get(pair["SecondOrderName"])
        if not first or not second:
            continue
        if not first["RouteName"] or not second["RouteName"]:
            found.expect(not first["RouteName"] and not second["RouteName"],
                         f"only one order of the pair {first['Name']}, {second['Name']} is routed")
            continue
        found.expect(first["RouteName"] == second["RouteName"], f"the pair {first['Name']}, {second['Name']} is split")
        found.expect(int(first["Sequence"]) < int(second["Sequence"]), f"{second['Name']} is delivered before pickup")
        limit = number(pair, "MaxTransitTime")
        if limit is not None:
            transit = (moment(second, "ArriveTimeUTC") - moment(first, "DepartTimeUTC")).total_seconds() / 60
            found.expect(transit <= limit * minutes_per_unit + 1e-6, f"the pair {first['Name']}, {second['Name']} "
                                                                     f"takes {transit} minutes")
    has = defaultdict(set)
    for row in route_specialties:
        has[row["RouteName"].upper()].add(row["SpecialtyName"].upper())
    for row in order_specialties:
        order = by_name.get(row["OrderName"])
        if order and order["RouteName"]:
            found.expect(row["SpecialtyName"].upper() in has[order["RouteName"].upper()],
                         f"order {order['Name']} needs {row['SpecialtyName']}, which {order['RouteName']} lacks")
    return found.problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("streets")
    parser.add_argument("orders")
    parser.add_argument("routes")
    parser.add_argument("visits")
    parser.add_argument("--depots", help="the exported Depots, for where the visits lie")
    parser.add_argument("--breaks", help="the exported Breaks")
    parser.add_argument("--pairs", help="the exported Order Pairs")
    parser.add_argument("--order-specialties", help="the exported Order Specialties")
    parser.add_argument("--route-specialties", help="the exported Route Specialties")
    parser.add_argument("--time-units", default="Minutes", choices=SECONDS)
    parser.add_argument("--distance-units", default="Miles", choices=METERS)
    arguments = parser.parse_args()
    streets = Streets(arguments.streets)
    orders = read_csv(arguments.orders)
    routes = read_csv(arguments.routes)
    visits = read_csv(arguments.visits)
    depots = {row["Name"]: place(row) for row in read_csv(arguments.depots)} if arguments.depots else {}
    for order in orders:
        order["_place"] = place(order)
    for visit in visits:
        visit["_place"] = depots[visit["DepotName"]]
    breaks = read_csv(arguments.breaks) if arguments.breaks else []
    optional = lambda path: read_csv(path) if path else []
    pairs = optional(arguments.pairs)
    problems, checked = check(streets, orders, routes, visits, breaks, arguments.time_units, arguments.distance_units,
                              frozenset(pair["SecondOrderName"] for pair in pairs))
    problems += check_pairs_and_specialties(orders, pairs, optional(arguments.order_specialties),
                                            optional(arguments.route_specialties), arguments.time_units)
    for problem in problems:
        print(problem)
    print(f"checked {checked} routes and {len(orders)} orders: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
