"""Vehicle routing through the package: the service's outputs of schema 1 agree with the classes of schema 2, and a
solve's costs between its places are those of the network."""

import datetime
import json
import os
import signal
import sqlite3
import subprocess
import threading
import time
import unittest

import travexor
from osgeo import ogr
from built_networks import (HoldingTheLock, built_network, data_folder, gapped_places, known_costs, many_orders,
                            pressing_ctrl_c, temporary_folder)

ARROW_READER = os.path.join(os.path.dirname(__file__), "..", "..", "support", "arrow", "read_arrow.mjs")
E_NOTIMPL = -2147467263

# Schema 1 numbers its inputs and outputs from 0.
ORDERS, DEPOTS, ROUTES = 0, 1, 2
UNASSIGNED_STOPS, STOPS, ROUTES_OUT = 0, 1, 2


def rows(result, output, fields):
    with result.searchCursor(output, fields) as cursor:
        return list(cursor)


class VehicleRoutingTest(unittest.TestCase):
    def solve(self, schema_version, orders, depots, inputs):
        vrp = travexor.VehicleRoutingProblem(built_network("liechtenstein"), schema_version=schema_version)
        vrp.load(inputs[1], depots)
        vrp.load(inputs[0], orders)
        with vrp.insertCursor(inputs[2], ["Name", "StartDepotName", "EndDepotName"]) as routes:
            for van in ("Van 1", "Van 2"):
                routes.insertRow([van, "P1", "P1"])
        result = vrp.solve()
        self.assertTrue(result.solveSucceeded)
        return result

    def test_schema_one_stops_are_the_served_orders_with_their_input_ids(self):
        folder = temporary_folder(self)
        orders, ids = gapped_places(folder, {f"P{i}" for i in range(2, 12)})
        depots = built_network("liechtenstein").replace("/main/Streets_ND", "/Places")
        first = self.solve(1, orders, depots, (ORDERS, DEPOTS, ROUTES))
        second = self.solve(2, orders, depots, (travexor.VehicleRoutingProblemInputDataType.ORDERS,
                                                travexor.VehicleRoutingProblemInputDataType.DEPOTS,
                                                travexor.VehicleRoutingProblemInputDataType.ROUTES))

        stops = rows(first, STOPS, ["Name", "RouteName", "Sequence", "StopType", "ORIG_FID"])
        self.assertEqual(first.count(STOPS), len(stops))
        served = sorted((name, route, sequence) for name, route, sequence, kind, _ in stops if kind == 0)
        # Every order is served once or left unassigned, under the ID of its input row.
        for name, _, _, kind, fid in stops:
            if kind == 0:
                self.assertEqual(ids[fid], name)
        unassigned = rows(first, UNASSIGNED_STOPS, ["Name", "ORIG_FID"])
        for name, fid in unassigned:
            self.assertEqual(ids[fid], name)
        self.assertEqual(sorted([name for name, _, _ in served] + [name for name, _ in unassigned]),
                         sorted(ids.values()))
        # The same solve at schema 2 routes the same orders in the same order.
        classes = sorted((name, route, sequence) for name, route, sequence in
                         rows(second, travexor.VehicleRoutingProblemOutputDataType.ORDERS,
                              ["Name", "RouteName", "Sequence"]) if route)
        self.assertEqual(served, classes)
        routes = dict(rows(first, ROUTES_OUT, ["Name", "TotalTime"]))
        totals = dict(rows(second, travexor.VehicleRoutingProblemOutputDataType.ROUTES, ["Name", "TotalTime"]))
        self.assertEqual(routes.keys(), {"Van 1", "Van 2"})
        for van, total in totals.items():
            self.assertAlmostEqual(routes[van], total, places=9)
        self.assertIn("ViolatedConstraints", first.fieldNames(UNASSIGNED_STOPS))

    def test_schema_one_stops_have_shapes_only_when_asked_for(self):
        folder = temporary_folder(self)
        orders, _ = gapped_places(folder, {f"P{i}" for i in range(2, 6)})
        depots = built_network("liechtenstein").replace("/main/Streets_ND", "/Places")
        source = ogr.Open(orders.rsplit("/", 1)[0])
        loaded = {place.GetField("Name"): place.GetGeometryRef().GetPoint_2D() for place in source.GetLayer(0)}
        source = None
        places = {}
        for populate in (False, True):
            vrp = travexor.VehicleRoutingProblem(built_network("liechtenstein"), schema_version=1)
            self.assertFalse(vrp.populateStopShapes)
            vrp.populateStopShapes = populate
            self.assertEqual(vrp.populateStopShapes, populate)
            vrp.load(DEPOTS, depots)
            vrp.load(ORDERS, orders)
            with vrp.insertCursor(ROUTES, ["Name", "StartDepotName", "EndDepotName"]) as routes:
                routes.insertRow(["Van 1", "P1", "P1"])
            result = vrp.solve()
            self.assertTrue(result.solveSucceeded)
            if not populate:
                with self.assertRaisesRegex(travexor.Error, "Invalid property name"):
                    rows(result, STOPS, ["Name", "SHAPE@XY"])
                self.assertIsNone(result.extent(STOPS))
                continue
            places = {name: point for name, point in rows(result, STOPS, ["Name", "SHAPE@XY"])}
        # The stops of the orders lie where they were loaded; the van's depot visits are stops too.
        self.assertEqual(places.keys(), loaded.keys() | {"P1"})
        for name, (x, y) in loaded.items():
            self.assertAlmostEqual(places[name][0], x, places=6)
            self.assertAlmostEqual(places[name][1], y, places=6)

    def test_an_insert_cursor_refuses_a_quantity_that_is_no_number_with_its_row_and_closes_with_its_block(self):
        vrp = travexor.VehicleRoutingProblem(built_network("liechtenstein"), schema_version=1)
        with vrp.insertCursor(ORDERS, ["Name", "DeliveryQuantities"]) as cursor:
            cursor.insertRow(["P2", "5"])
            with self.assertRaisesRegex(travexor.Error, 'Failed to set "DeliveryQuantities" field to "heavy"'):
                cursor.insertRow(["P3", "5 heavy"])
            cursor.insertRow(["P4", "5 2"])
        with self.assertRaisesRegex(travexor.Error, "closed"):
            cursor.insertRow(["P5", "5"])
        del cursor
        self.assertEqual(vrp.count(ORDERS), 2)
        # A failure that leaves the block drops the block's rows.
        with self.assertRaisesRegex(travexor.Error, 'to "heavy"'):
            with vrp.insertCursor(ORDERS, ["Name", "DeliveryQuantities"]) as cursor:
                cursor.insertRow(["P6", "5"])
                cursor.insertRow(["P7", "heavy"])
        self.assertEqual(vrp.count(ORDERS), 2)

    def test_a_schema_one_fleet_takes_its_windows_and_quantity_lists_from_fields_that_the_mappings_name(self):
        folder = temporary_folder(self)
        # Times without a date, as the routes start at 8:00 of no date.
        window = (datetime.datetime(1899, 12, 30, 15), datetime.datetime(1899, 12, 30, 15, 30))
        orders = fleet_table(folder, "orders", [("Nm", ogr.OFTString), ("From", ogr.OFTDateTime),
                                                ("To", ogr.OFTDateTime), ("Svc", ogr.OFTReal),
                                                ("Qtys", ogr.OFTString)],
                             [("P2", {"Nm": "O2", "From": window[0], "To": window[1], "Svc": 5.0, "Qtys": "2 3"})])
        more = fleet_table(folder, "more", [("Nm", ogr.OFTString), ("Qty", ogr.OFTReal)],
                           [("P3", {"Nm": "O3", "Qty": 4.0})])
        depots = fleet_table(folder, "depots", [("Nm", ogr.OFTString)], [("P1", {"Nm": "D1"})])
        routes = fleet_table(folder, "routes", [("Nm", ogr.OFTString), ("Home", ogr.OFTString),
                                                ("Caps", ogr.OFTString)],
                             [(None, {"Nm": "V1", "Home": "D1", "Caps": "10 10"})])
        vrp = travexor.VehicleRoutingProblem(built_network("liechtenstein"), schema_version=1)
        for input_type, table, names in (
                (DEPOTS, depots, {"Name": "Nm"}),
                (ORDERS, orders, {"Name": "Nm", "TimeWindowStart1": "From", "TimeWindowEnd1": "To",
                                  "ServiceTime": "Svc", "DeliveryQuantities": "Qtys"}),
                (ROUTES, routes, {"Name": "Nm", "StartDepotName": "Home", "EndDepotName": "Home",
                                  "Capacities": "Caps"})):
            mappings = vrp.fieldMappings(input_type, table)
            for name, field in names.items():
                mappings[name].mappedFieldName = field
            # A name that the class does not have is refused rather than passed over.
            with self.assertRaisesRegex(KeyError, '"TimeWindowStart9"'):
                mappings["TimeWindowStart9"].mappedFieldName = "From"
            vrp.load(input_type, table, field_mappings=mappings)
        # A numeric field gives the first quantity alone, and defaults stand in for fields that the table lacks.
        mappings = vrp.fieldMappings(ORDERS, more)
        mappings["Name"].mappedFieldName = "Nm"
        mappings["DeliveryQuantities"].mappedFieldName = "Qty"
        mappings["PickupQuantities"].defaultValue = "0 1"
        mappings["TimeWindowStart1"].defaultValue = datetime.datetime(1899, 12, 30, 17)
        mappings["TimeWindowEnd1"].defaultValue = datetime.datetime(1899, 12, 30, 17, 30)
        vrp.load(ORDERS, more, field_mappings=mappings, append=True)
        result = vrp.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        stops = {name: (delivered, picked_up, depart) for name, delivered, picked_up, depart, kind in
                 rows(result, STOPS, ["Name", "DeliveryQuantities", "PickupQuantities", "DepartTime", "StopType"])
                 if kind == 0}
        # Each order waits for its window; the first is served for 5 minutes.
        self.assertEqual(stops["O2"][:2], ("2 3", ""))
        self.assertEqual(stops["O2"][2].time(), datetime.time(15, 5))
        self.assertEqual(stops["O3"][:2], ("4", "0 1"))
        self.assertEqual(stops["O3"][2].time(), datetime.time(17))

        # At schema 2 the numbered names are no fields of the class.
        vrp = travexor.VehicleRoutingProblem(built_network("liechtenstein"), schema_version=2)
        mappings = vrp.fieldMappings(travexor.VehicleRoutingProblemInputDataType.ORDERS, orders)
        with self.assertRaisesRegex(KeyError, '"TimeWindowStart1"'):
            mappings["TimeWindowStart1"].mappedFieldName = "From"


def fleet_table(folder, name, fields, features):
    """A table of FIELDS in FOLDER, a row of values for each of FEATURES, at the place that each names (none: no
    shape)."""
    source = ogr.Open(os.path.join(data_folder(), "streets", "liechtenstein.gpkg"))
    places = source.GetLayerByName("Places")
    shapes = {place.GetField("Name"): place.GetGeometryRef().Clone() for place in places}
    path = os.path.join(folder, name + ".gpkg")
    target = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    has_shape = any(place for place, _ in features)
    layer = target.CreateLayer(name, places.GetSpatialRef() if has_shape else None,
                               ogr.wkbPoint if has_shape else ogr.wkbNone)
    for field, kind in fields:
        layer.CreateField(ogr.FieldDefn(field, kind))
    for place, values in features:
        feature = ogr.Feature(layer.GetLayerDefn())
        for field, value in values.items():
            if isinstance(value, datetime.datetime):
                feature.SetField(field, value.year, value.month, value.day, value.hour, value.minute, 0, 0)
            else:
                feature.SetField(field, value)
        if place:
            feature.SetGeometry(shapes[place])
        layer.CreateFeature(feature)
    target = None
    return path + "/" + name


def read_arrow(path):
    return json.loads(subprocess.run(["node", ARROW_READER, path], check=True, capture_output=True, text=True).stdout)


class FleetCostsTest(unittest.TestCase):
    def solve(self, solver, inputs, folder):
        """A depot at P1, two vans and the orders P2 to P9 (P8 lies where no street of the rest reaches)."""
        depots, _ = gapped_places(folder, {"P1"})
        solver.load(inputs.DEPOTS, depots)
        orders, _ = gapped_places(temporary_folder(self), {f"P{i}" for i in range(2, 10)})
        solver.load(inputs.ORDERS, orders)
        with solver.insertCursor(inputs.ROUTES, ["Name", "StartDepotName", "EndDepotName"]) as routes:
            for van in ("Van 1", "Van 2"):
                routes.insertRow([van, "P1", "P1"])
        result = solver.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        return result

    def test_a_vehicle_routing_result_gives_the_times_between_its_places(self):
        inputs, outputs = travexor.VehicleRoutingProblemInputDataType, travexor.VehicleRoutingProblemOutputDataType
        vrp = travexor.VehicleRoutingProblem(built_network("liechtenstein"))
        # The travel mode's distance, and only one attribute: the solve keeps one distance.
        self.assertEqual(vrp.accumulateAttributes, ["Meters"])
        with self.assertRaisesRegex(travexor.Error, "only one accumulate attribute"):
            vrp.accumulateAttributes = ["Meters", "Minutes"]
        vrp.accumulateAttributes = ["Meters"]
        result = self.solve(vrp, inputs, temporary_folder(self))

        folder = temporary_folder(self)
        costs = result.pathCosts()
        self.assertIsNotNone(costs.network_build_time)
        costs.write_arrow_files(folder, "locations", "costs")
        locations = read_arrow(os.path.join(folder, "locations.arrow"))["columns"]
        pairs = read_arrow(os.path.join(folder, "costs.arrow"))["columns"]
        places = {}
        for output in (outputs.ORDERS, outputs.DEPOTS):
            with result.searchCursor(output, ["Name", "SourceOID", "PosAlong"]) as rows:
                places.update({(oid, round(along, 9)): name for name, oid, along in rows})
        names = {i: places[(oid, round(along, 9))] for i, oid, along in
                 zip(locations["ID"], locations["SourceOID"], locations["PosAlong"])}
        self.assertEqual(sorted(names.values(), key=lambda name: int(name[1:])), [f"P{i}" for i in range(1, 10)])
        known = known_costs("liechtenstein")
        found = set()
        for origin, destination, seconds in zip(pairs["OriginID"], pairs["DestinationID"], pairs["Seconds"]):
            pair = (names[origin], names[destination])
            if pair[0] == pair[1]:
                continue
            found.add(pair)
            expected = known[("Driving Time", *pair)]
            self.assertLess(abs(seconds / 60 - expected), 1e-5 + 1e-5 * expected, pair)
        # Every pair that a street joins, and no other.
        self.assertEqual(found, {(a, b) for a in names.values() for b in names.values()
                                 if a != b and ("Driving Time", a, b) in known})

        archive = os.path.join(folder, "routes.7z")
        result.saveRouteData(archive)
        self.assertGreater(os.path.getsize(archive), 0)

    def test_a_last_mile_result_has_no_path_costs(self):
        inputs = travexor.LastMileDeliveryInputDataType
        last_mile = travexor.LastMileDelivery(built_network("liechtenstein"))
        last_mile.earliestRouteStartDate = datetime.datetime(2026, 6, 1)
        last_mile.earliestRouteStartTime = datetime.datetime(1899, 12, 30, 8, 0)
        last_mile.maxRouteTotalTime = 480.0
        result = self.solve(last_mile, inputs, temporary_folder(self))
        with self.assertRaises(travexor.Error) as raised:
            result.pathCosts()
        self.assertEqual(raised.exception.code, E_NOTIMPL)
        with self.assertRaisesRegex(travexor.Error, "allowSaveRouteData"):
            result.saveRouteData(os.path.join(temporary_folder(self), "routes.7z"))


    def test_a_last_mile_route_starts_at_a_time_of_day_given_alone(self):
        last_mile = travexor.LastMileDelivery(built_network("liechtenstein"))
        last_mile.earliestRouteStartDate = datetime.date(2026, 6, 1)
        last_mile.earliestRouteStartTime = datetime.time(9, 30)
        self.assertEqual(last_mile.earliestRouteStartTime, datetime.datetime(1899, 12, 30, 9, 30))
        last_mile.maxRouteTotalTime = 480.0
        result = self.solve(last_mile, travexor.LastMileDeliveryInputDataType, temporary_folder(self))
        with result.searchCursor(travexor.LastMileDeliveryOutputDataType.ROUTES, ["StartTime"]) as rows:
            starts = {start.replace(tzinfo=None) for (start,) in rows if start}
        self.assertEqual(starts, {datetime.datetime(2026, 6, 1, 9, 30)})


class InterruptTest(unittest.TestCase):
    def test_ctrl_c_ends_a_loads_wait_for_another_process_lock(self):
        inputs = travexor.VehicleRoutingProblemInputDataType
        orders = many_orders(temporary_folder(self), 50)
        database = os.path.dirname(orders)
        vrp = travexor.VehicleRoutingProblem(built_network("liechtenstein"))
        later = []
        # GDAL made the GeoPackage with a rollback journal, whose readers wait while another process writes.
        with HoldingTheLock(database):
            started = time.monotonic()
            with self.assertRaises(KeyboardInterrupt):
                pressing_ctrl_c(lambda: vrp.load(inputs.ORDERS, orders))
            # At once, not when the wait runs out after 30 s.
            self.assertLess(time.monotonic() - started, 10)
            self.assertEqual(vrp.count(inputs.ORDERS), 0)
            # Once the load is over, the waits heed Ctrl-C no more: a load on another thread waits for the lock.
            loader = threading.Thread(target=lambda: later.append(vrp.load(inputs.ORDERS, orders)))
            loader.start()
            time.sleep(1)
        loader.join()
        self.assertEqual(later, [None])
        self.assertEqual(vrp.count(inputs.ORDERS), 50)
        check = sqlite3.connect(database)
        self.addCleanup(check.close)
        self.assertEqual(check.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
        self.assertEqual(check.execute("SELECT count(*) FROM Orders").fetchall(), [(50,)])

    def test_ctrl_c_cancels_a_running_load_which_keeps_none_of_its_rows(self):
        inputs = travexor.VehicleRoutingProblemInputDataType
        orders = many_orders(temporary_folder(self), 5000)
        vrp = travexor.VehicleRoutingProblem(built_network("liechtenstein"))
        vrp.load(inputs.ORDERS, orders)
        with self.assertRaises(KeyboardInterrupt):
            pressing_ctrl_c(lambda: vrp.load(inputs.ORDERS, orders))
        self.assertEqual(vrp.count(inputs.ORDERS), 5000)
        # A handler of the script's own hears of it, and the load says that it was cancelled.
        taken = []
        previous = signal.signal(signal.SIGINT, lambda number, frame: taken.append(number))
        self.addCleanup(signal.signal, signal.SIGINT, previous)
        with self.assertRaisesRegex(travexor.Error, "cancelled"):
            pressing_ctrl_c(lambda: vrp.load(inputs.ORDERS, orders, append=False))
        self.assertTrue(taken)
        self.assertEqual(vrp.count(inputs.ORDERS), 0)
        vrp.load(inputs.ORDERS, orders)
        self.assertEqual(vrp.count(inputs.ORDERS), 5000)

    def test_ctrl_c_cancels_a_running_solve_and_reaches_the_python_handler(self):
        inputs = travexor.VehicleRoutingProblemInputDataType
        vrp = travexor.VehicleRoutingProblem(built_network("liechtenstein"))
        vrp.load(inputs.DEPOTS, built_network("liechtenstein").replace("/main/Streets_ND", "/Places"))
        vrp.load(inputs.ORDERS, many_orders(temporary_folder(self), 800))
        with vrp.insertCursor(inputs.ROUTES, ["Name", "StartDepotName", "EndDepotName"]) as routes:
            for van in range(20):
                routes.insertRow([f"Van {van}", "P1", "P1"])
        taken = []
        previous = signal.signal(signal.SIGINT, lambda number, frame: taken.append(number))
        self.addCleanup(signal.signal, signal.SIGINT, previous)
        result = pressing_ctrl_c(vrp.solve)
        self.assertFalse(result.solveSucceeded)
        errors = [text for _, _, text in result.solverMessages(travexor.MessageSeverity.ERROR)]
        self.assertTrue(any("cancel" in text.lower() for text in errors), errors)
        # Python's own handler still hears of it.
        self.assertTrue(taken)


if __name__ == "__main__":
    unittest.main()
