"""Routes and closest facilities through the package, against the known costs and with the script's own IDs."""

import copy
import datetime
import decimal
import fractions
import gzip
import json
import math
import os
import pathlib
import pickle
import shutil
import subprocess
import sys
import unittest
import zipfile

import numpy
import travexor
from osgeo import ogr, osr
from built_networks import (built_network, data_folder, edited_copy, gapped_places, known_costs, run, run_in_threads,
                            temporary_folder)
from child_environment import python_environment
from edge_dijkstra import EdgeSearch

# Solves the route of the network and stops of the first two arguments again and again on a thread of its own, while
# the main thread solves too and saves the layer file, the layer package and the route data of each of its results, as
# many times as the third argument says; prints how many of them were saved.
SAVING_WHILE_SOLVING = """
import sys, threading
import travexor
route = travexor.Route(sys.argv[1])
route.load(travexor.RouteInputDataType.STOPS, sys.argv[2])
done = threading.Event()
def solve():
    while not done.is_set():
        route.solve()
solving = threading.Thread(target=solve)
solving.start()
saved = 0
try:
    for _ in range(int(sys.argv[3])):
        result = route.solve()
        for save, name in [(result.saveAsLayerFile, "route.lyr"), (result.saveAsLayerFile, "route.lpkx"),
                           (result.saveRouteData, "route.zip")]:
            try:
                save(name)
                saved += 1
            except travexor.Error as refusal:
                # The other thread's solve has changed the analysis since, which only the layer cannot follow.
                if not name.startswith("route.l"):
                    raise
finally:
    done.set()
    solving.join()
print(saved)
"""


class NetworkMissing(travexor.Error):
    """A script's own kind of error, made from a path alone."""

    def __init__(self, path):
        super().__init__(-2147220735, f"{path} is missing")
        self.path = path


def rows(result, output, fields):
    with result.searchCursor(output, fields) as cursor:
        return list(cursor)


def travexor_places(names):
    """(name, shape) of the places NAMES of Liechtenstein, and ("srs", their spatial reference)."""
    from built_networks import data_folder
    source = ogr.Open(os.path.join(data_folder(), "streets", "liechtenstein.gpkg"))
    places = source.GetLayerByName("Places")
    found = [(place.GetField("Name"), place.GetGeometryRef().Clone()) for place in places
             if place.GetField("Name") in names]
    return found + [("srs", places.GetSpatialRef().Clone())]


class RoutesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.network = built_network("liechtenstein")
        cls.costs = known_costs("liechtenstein")

    def test_a_route_costs_what_is_known_in_any_units(self):
        table, ids = gapped_places(temporary_folder(self), {"P1", "P5"})
        totals = {}
        for units in (travexor.TimeUnits.MINUTES, travexor.TimeUnits.HOURS):
            route = travexor.Route(self.network)
            route.timeUnits = units
            # Units read back as the members that name them, as they were given.
            self.assertIs(route.timeUnits, units)
            self.assertIs(route.distanceUnits, travexor.DistanceUnits.KILOMETERS)
            route.load(travexor.RouteInputDataType.STOPS, table)
            result = route.solve()
            self.assertTrue(result.solveSucceeded)
            name = "Total_Minutes" if units == travexor.TimeUnits.MINUTES else "Total_Hours"
            [(total, first, last)] = rows(result, travexor.RouteOutputDataType.ROUTES,
                                          [name, "FirstStopOID", "LastStopOID"])
            self.assertEqual((ids[first], ids[last]), ("P1", "P5"))
            totals[units] = total
        expected = self.costs[("Driving Time", "P1", "P5")]
        self.assertAlmostEqual(totals[travexor.TimeUnits.MINUTES], expected, places=5)
        self.assertAlmostEqual(totals[travexor.TimeUnits.HOURS] * 60, totals[travexor.TimeUnits.MINUTES], places=9)

    def test_a_point_barrier_given_by_its_network_location_closes_a_junction(self):
        stops, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        route = travexor.Route(self.network)
        route.load(travexor.RouteInputDataType.STOPS, stops)
        result = route.solve()
        junctions = rows(result, travexor.RouteOutputDataType.ROUTE_JUNCTIONS, ["RouteJunctionID"])
        [(junction,)] = junctions[len(junctions) // 2:len(junctions) // 2 + 1]
        network = travexor.NetworkDataset(self.network)
        [(source, oid)] = network.junction_cursor(["SOURCEID", "SOURCEOID"], eids=[junction])

        path = os.path.join(temporary_folder(self), "barriers.gpkg")
        database = ogr.GetDriverByName("GPKG").CreateDataSource(path)
        layer = database.CreateLayer("Closed", None, ogr.wkbNone)
        for name in ("SourceID", "SourceOID", "PosAlong", "SideOfEdge"):
            layer.CreateField(ogr.FieldDefn(name, ogr.OFTReal if name == "PosAlong" else ogr.OFTInteger))
        feature = ogr.Feature(layer.GetLayerDefn())
        for name, value in (("SourceID", source), ("SourceOID", oid), ("PosAlong", 0.0), ("SideOfEdge", 1)):
            feature.SetField(name, value)
        layer.CreateFeature(feature)
        database = None
        barriers = travexor.RouteInputDataType.POINT_BARRIERS
        # Rows without shapes are placed by their location fields only when the script says so.
        with self.assertRaisesRegex(travexor.Error, "have location fields"):
            route.load(barriers, path + "/Closed")
        route.load(barriers, path + "/Closed", use_location_fields=True)
        self.assertEqual(route.count(barriers), 1)

        closed = route.solve()
        self.assertTrue(closed.solveSucceeded, closed.solverMessages())
        passed = rows(closed, travexor.RouteOutputDataType.ROUTE_JUNCTIONS, ["RouteJunctionID"])
        self.assertNotIn((junction,), passed)
        # Our own search, with no way on from the junction, finds the same cost.
        search = EdgeSearch(network, route.travelMode)
        search.leaving[junction] = []
        ends = rows(closed, travexor.RouteOutputDataType.STOPS, ["SourceOID", "PosAlong"])
        [(total,)] = rows(closed, travexor.RouteOutputDataType.ROUTES, ["Total_Minutes"])
        self.assertGreater(total, self.costs[("Driving Time", "P1", "P5")] + 1e-6)
        self.assertAlmostEqual(total, search.cost(ends[0], ends[1]), places=6)

    def test_stops_placed_by_their_location_fields_stay_there_through_later_loads(self):
        stops, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        route = travexor.Route(self.network)
        route.load(travexor.RouteInputDataType.STOPS, stops)
        places = rows(route.solve(), travexor.RouteOutputDataType.STOPS,
                      ["Name", "SourceID", "SourceOID", "PosAlong", "SideOfEdge"])
        elsewhere = dict(travexor_places(["P60", "P61"]))

        # The stops of P1 and P5 by their network locations, with the shapes of other places.
        path = os.path.join(temporary_folder(self), "placed.gpkg")
        database = ogr.GetDriverByName("GPKG").CreateDataSource(path)
        layer = database.CreateLayer("Placed", elsewhere["srs"], ogr.wkbPoint)
        fields = ("Name", "SourceID", "SourceOID", "PosAlong", "SideOfEdge")
        kinds = (ogr.OFTString, ogr.OFTInteger, ogr.OFTInteger, ogr.OFTReal, ogr.OFTInteger)
        for name, kind in zip(fields, kinds):
            layer.CreateField(ogr.FieldDefn(name, kind))
        for place, shape in zip(places, (elsewhere["P60"], elsewhere["P61"])):
            feature = ogr.Feature(layer.GetLayerDefn())
            for name, value in zip(fields, place):
                feature.SetField(name, value)
            feature.SetGeometry(shape)
            layer.CreateFeature(feature)
        database.CreateLayer("Nothing", elsewhere["srs"], ogr.wkbPoint)
        database = None

        placed = travexor.Route(self.network)
        placed.load(travexor.RouteInputDataType.STOPS, path + "/Placed", use_location_fields=True)
        expected = self.costs[("Driving Time", "P1", "P5")]
        for _ in range(2):
            result = placed.solve()
            self.assertEqual(result.solverMessages(), [])
            [(total,)] = rows(result, travexor.RouteOutputDataType.ROUTES, ["Total_Minutes"])
            self.assertAlmostEqual(total, expected, places=5)
            # A load of another class changes no locate setting: the solve after it does not place the stops anew.
            placed.load(travexor.RouteInputDataType.POINT_BARRIERS, path + "/Nothing")

    def test_a_time_of_day_is_local_unless_it_is_given_in_utc(self):
        table, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        starts = {}
        for zone in (travexor.TimeZoneUsage.LOCAL_TIME_AT_LOCATIONS, travexor.TimeZoneUsage.UTC):
            route = travexor.Route(self.network)
            route.timeOfDay = datetime.datetime(2026, 7, 2, 8, 0)
            route.timeZoneForTimeOfDay = zone
            self.assertEqual(route.timeZoneForTimeOfDay, zone)
            route.load(travexor.RouteInputDataType.STOPS, table)
            result = route.solve()
            self.assertTrue(result.solveSucceeded)
            [starts[zone]] = rows(result, travexor.RouteOutputDataType.ROUTES, ["StartTime", "StartTimeUTC"])
        # Vaduz keeps summer time two hours ahead of UTC.
        self.assertEqual(starts[travexor.TimeZoneUsage.LOCAL_TIME_AT_LOCATIONS],
                         (datetime.datetime(2026, 7, 2, 8, 0), datetime.datetime(2026, 7, 2, 6, 0)))
        self.assertEqual(starts[travexor.TimeZoneUsage.UTC],
                         (datetime.datetime(2026, 7, 2, 10, 0), datetime.datetime(2026, 7, 2, 8, 0)))
        with self.assertRaises(travexor.Error):
            travexor.Route(self.network).timeZoneForTimeOfDay = 2
        # A date without a clock is that day at midnight, in either zone.
        for zone in (travexor.TimeZoneUsage.LOCAL_TIME_AT_LOCATIONS, travexor.TimeZoneUsage.UTC):
            route = travexor.Route(self.network)
            route.timeZoneForTimeOfDay = zone
            route.timeOfDay = datetime.date(2026, 7, 2)
            self.assertEqual(route.timeOfDay, datetime.datetime(2026, 7, 2))

    def test_times_of_a_time_of_day_on_a_weekday_are_read_in_the_current_week(self):
        # 1990-01-03, a Wednesday of the week that stands for every week: the coming Wednesday, from today on.
        wednesday = datetime.datetime(1990, 1, 3, 8, 0)
        today = datetime.date.today()
        coming = datetime.datetime.combine(today + datetime.timedelta(days=(2 - today.weekday()) % 7),
                                           datetime.time(8, 0))
        places, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        route = travexor.Route(self.network)
        route.timeOfDay = wednesday
        route.load(travexor.RouteInputDataType.STOPS, places)
        result = route.solve()
        self.assertTrue(result.solveSucceeded)
        [(start, minutes)] = rows(result, travexor.RouteOutputDataType.ROUTES, ["StartTime", "Total_Minutes"])
        self.assertEqual(start, coming)
        arrivals = [arrive for (arrive,) in rows(result, travexor.RouteOutputDataType.STOPS, ["ArriveTime"])]
        self.assertEqual(arrivals[0], coming)
        self.assertAlmostEqual((arrivals[-1] - coming).total_seconds(), minutes * 60, delta=0.002)

        closest = travexor.ClosestFacility(self.network)
        closest.timeOfDay = wednesday
        closest.timeOfDayUsage = travexor.TimeOfDayUsage.END_TIME
        closest.load(travexor.ClosestFacilityInputDataType.INCIDENTS, places)
        facilities, _ = gapped_places(temporary_folder(self), {f"P{i}" for i in range(2, 9)})
        closest.load(travexor.ClosestFacilityInputDataType.FACILITIES, facilities)
        result = closest.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        ends = rows(result, travexor.ClosestFacilityOutputDataType.ROUTES, ["EndTime"])
        self.assertEqual(ends, [(coming,)] * 2)

    def test_a_datetime_that_knows_its_zone_keeps_its_clock_where_times_are_local_and_its_moment_where_utc(self):
        table, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        local, utc = travexor.TimeZoneUsage.LOCAL_TIME_AT_LOCATIONS, travexor.TimeZoneUsage.UTC
        vaduz, greenwich = datetime.timezone(datetime.timedelta(hours=2)), datetime.timezone.utc
        at = lambda hour, zone=None: datetime.datetime(2026, 7, 2, hour, 0, tzinfo=zone)
        # The time given, the zone chosen after it, and the route's start in local time and in UTC.
        for given, zone, start in ((at(8, vaduz), local, (at(8), at(6))), (at(8, vaduz), utc, (at(8), at(6))),
                                   (at(6, greenwich), utc, (at(8), at(6))), (at(6, greenwich), local, (at(6), at(4)))):
            with self.subTest(given=given, zone=zone):
                route = travexor.Route(self.network)
                route.timeOfDay = given
                route.timeZoneForTimeOfDay = zone
                route.load(travexor.RouteInputDataType.STOPS, table)
                result = route.solve()
                self.assertTrue(result.solveSucceeded)
                self.assertEqual(rows(result, travexor.RouteOutputDataType.ROUTES, ["StartTime", "StartTimeUTC"]),
                                 [start])
        # A time that the route refuses leaves the one before it, which the zone chosen later reads again.
        route = travexor.Route(self.network)
        route.timeOfDay = at(8, vaduz)
        with self.assertRaisesRegex(travexor.Error, "before Jan. 1, 1970"):
            route.timeOfDay = datetime.datetime(1960, 1, 1, tzinfo=vaduz)
        route.timeZoneForTimeOfDay = utc
        self.assertEqual(route.timeOfDay, at(6))
        # A time of day alone keeps its clock; with a zone it names no moment in UTC without its date.
        route.timeOfDay = datetime.time(8, 0)
        self.assertEqual(route.timeOfDay, datetime.datetime(1899, 12, 30, 8, 0))
        with self.assertRaisesRegex(travexor.Error, "needs its date"):
            route.timeOfDay = datetime.time(8, 0, tzinfo=vaduz)
        # A zone in which the time of day names no moment is refused, and leaves the zone and the time as they were.
        route = travexor.Route(self.network)
        route.timeOfDay = datetime.time(8, 0, tzinfo=vaduz)
        with self.assertRaisesRegex(travexor.Error, "needs its date"):
            route.timeZoneForTimeOfDay = utc
        self.assertEqual(route.timeZoneForTimeOfDay, local)
        self.assertEqual(route.timeOfDay, datetime.datetime(1899, 12, 30, 8, 0))
        # So are the time fields of the rows, as the object reads them when the cursor opens.
        source = ogr.Open(table.rsplit("/", 1)[0])
        places = [place.GetGeometryRef().GetPoint_2D() for place in source.GetLayer(0)]
        for zone, stored in ((local, at(8)), (utc, at(6))):
            route = travexor.Route(self.network)
            route.timeZoneForTimeFields = zone
            with route.insertCursor(travexor.RouteInputDataType.STOPS, ["SHAPE@XY", "TimeWindowStart"]) as cursor:
                for place in places:
                    cursor.insertRow([place, at(8, vaduz)])
            result = route.solve()
            self.assertTrue(result.solveSucceeded, result.solverMessages())
            self.assertEqual(rows(result, travexor.RouteOutputDataType.STOPS, ["TimeWindowStart"]), [(stored,)] * 2)

    def test_route_data_takes_a_name_beyond_ascii(self):
        folder = temporary_folder(self)
        stops, _ = gapped_places(folder, {"P1", "P5"})
        route = travexor.Route(self.network)
        route.allowSaveRouteData = True
        route.load(travexor.RouteInputDataType.STOPS, stops)
        result = route.solve()
        named = os.path.join(folder, "Tour Zürich")
        result.saveRouteData(named + ".zip")
        with zipfile.ZipFile(named + ".zip") as archive:
            self.assertIn("Tour Zürich.lms/data.gpkg", archive.namelist())

    def test_a_text_that_is_not_utf8_is_refused_as_such_by_its_place(self):
        # Python gives each byte of a file name in Latin-1 as half of a surrogate pair.
        folder = os.path.join(temporary_folder(self), os.fsdecode(b"caf\xe9"))
        os.mkdir(folder)
        stops, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        route = travexor.Route(self.network)
        route.allowSaveRouteData = True
        route.load(travexor.RouteInputDataType.STOPS, stops)
        result = route.solve()
        place = len(folder)
        # A row's value is named by its field.
        for refused, character, field in (
                (lambda: travexor.Route(os.path.join(folder, "city.lms/main/Streets_ND")), place, ""),
                (lambda: route.load(travexor.RouteInputDataType.STOPS, os.path.join(folder, "places.gpkg")), place, ""),
                (lambda: result.saveRouteData(os.path.join(folder, "route.zip")), place, ""),
                (lambda: route.insertCursor(travexor.RouteInputDataType.STOPS, ["Name"]).insertRow(["P\udce9"]), 2,
                 'The field "Name": ')):
            with self.assertRaises(travexor.Error) as raised:
                refused()
            self.assertEqual(str(raised.exception),
                             f"{field}A text is not UTF-8, as names and values must be: its character {character} is "
                             "half of a surrogate pair, as Python gives for a byte of a file name in another encoding.")
        self.assertEqual(route.count(travexor.RouteInputDataType.STOPS), 2)

    def test_a_result_saves_its_layer_as_a_file_or_a_package(self):
        folder = temporary_folder(self)
        stops, _ = gapped_places(folder, {"P1", "P5"})
        route = travexor.Route(self.network)
        route.load(travexor.RouteInputDataType.STOPS, stops)
        named = os.path.join(folder, "Tour Zürich")
        route.allowSaveLayerFile = False
        with self.assertRaisesRegex(travexor.Error, "allowSaveLayerFile"):
            route.solve().saveAsLayerFile(named + ".lyr")
        route.allowSaveLayerFile = True
        result = route.solve()
        result.saveAsLayerFile(named + ".lyr")
        self.assertGreater(os.path.getsize(named + ".lyr"), 0)
        result.saveAsLayerFile(named + ".lpkx")
        # The package is a signature, the layers' definitions and a GeoPackage with a copy of the rows.
        with gzip.open(named + ".lpkx") as package, open(os.path.join(folder, "rows.gpkg"), "wb") as rows_file:
            self.assertEqual(package.readline(), b"Layer package 1\n")
            self.assertEqual(json.loads(package.readline())[0]["name"], "Tour Zürich")
            shutil.copyfileobj(package, rows_file)
        copied = ogr.Open(os.path.join(folder, "rows.gpkg"))
        # Each class's table is named for the layer and the class, and ends in letters of its own.
        tables = [copied.GetLayer(i) for i in range(copied.GetLayerCount())]
        counts = {name: [table.GetFeatureCount() for table in tables
                         if table.GetName().startswith("TourZürich_" + name)]
                  for name in ("Stops", "Routes", "Barriers", "PolylineBarriers", "PolygonBarriers")}
        self.assertEqual(counts, {"Stops": [2], "Routes": [1], "Barriers": [0], "PolylineBarriers": [0],
                                  "PolygonBarriers": [0]})
        with self.assertRaisesRegex(travexor.Error, ".lyr or .lpkx"):
            result.saveAsLayerFile(named + ".txt")
        with self.assertRaisesRegex(travexor.Error, "Invalid output layer file path"):
            result.saveAsLayerFile(os.path.join(folder, "missing", "tour.lyr"))

    def test_a_solver_object_names_its_network_and_a_result_the_extent_of_its_outputs(self):
        route = travexor.Route(self.network)
        self.assertEqual(route.networkDataSource, self.network)
        outputs = travexor.RouteOutputDataType
        table, _ = gapped_places(temporary_folder(self), {"P1"})
        route.load(travexor.RouteInputDataType.STOPS, table)
        with self.assertRaisesRegex(travexor.Error, "Extent is only available when solve succeeds."):
            route.solve().extent()
        table, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        route.load(travexor.RouteInputDataType.STOPS, table, append=False)
        result = route.solve()
        points = [point for (point,) in rows(result, outputs.STOPS, ["SHAPE@XY"])]
        self.assertEqual(result.extent(outputs.STOPS), (min(x for x, _ in points), min(y for _, y in points),
                                                        max(x for x, _ in points), max(y for _, y in points)))
        # The extent of all outputs holds that of each; one without rows has none.
        line = [vertex for (shape,) in rows(result, outputs.ROUTES, ["SHAPE@"]) for vertex in shape]
        self.assertEqual(result.extent(outputs.ROUTES), (min(x for x, _ in line), min(y for _, y in line),
                                                         max(x for x, _ in line), max(y for _, y in line)))
        whole = result.extent()
        for output in (outputs.STOPS, outputs.ROUTES):
            own = result.extent(output)
            self.assertTrue(whole[0] <= own[0] and whole[1] <= own[1] and own[2] <= whole[2] and own[3] <= whole[3])
        self.assertEqual(result.count(outputs.DIRECTIONS), 0)
        self.assertIsNone(result.extent(outputs.DIRECTION_POINTS))

    def test_directions_enabled_is_the_switch_of_the_solver_that_describes_the_routes(self):
        route = travexor.Route(self.network)
        outputs = travexor.RouteOutputDataType
        self.assertFalse(route.directionsEnabled)
        table, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        route.load(travexor.RouteInputDataType.STOPS, table)
        route.directionsEnabled = True
        self.assertTrue(route.directionsEnabled)
        self.assertTrue(route.returnDirections)
        self.assertGreater(route.solve().count(outputs.DIRECTIONS), 2)
        route.directionsEnabled = False
        self.assertFalse(route.returnDirections)
        self.assertEqual(route.solve().count(outputs.DIRECTIONS), 0)

    def test_a_solve_whose_directions_fail_raises_with_the_solved_routes(self):
        """As the command line fails and keeps the routes in the layer: the error holds the result."""
        streets = os.path.join(data_folder(), "streets")
        folder = temporary_folder(self)
        database = os.path.join(folder, "city.lms")
        os.mkdir(database)
        shutil.copy(os.path.join(streets, "liechtenstein.gpkg"), os.path.join(database, "data.gpkg"))
        # Directions need a length attribute, which this template does not name.
        with open(os.path.join(streets, "liechtenstein.xml")) as template:
            text = template.read().replace('<Directions length="Meters" ', "<Directions ")
        self.assertNotIn("length=", text)
        with open(os.path.join(folder, "streets.xml"), "w") as template:
            template.write(text)
        run("CreateNetworkDatasetFromTemplate", os.path.join(folder, "streets.xml"), database + "/main")
        run("BuildNetwork", database + "/main/Streets_ND")
        route = travexor.Route(database + "/main/Streets_ND")
        table, _ = gapped_places(folder, {"P1", "P5"})
        route.load(travexor.RouteInputDataType.STOPS, table)
        route.returnDirections = True
        with self.assertRaises(travexor.Error) as raised:
            route.solve()
        error = raised.exception
        self.assertEqual(str(error), "No length attribute in the directions setup.")
        self.assertTrue(error.result.solveSucceeded)
        texts = [text for _, _, text in error.result.solverMessages()]
        self.assertEqual(texts.count("No length attribute in the directions setup."), 1, texts)
        self.assertEqual(rows(error.result, travexor.RouteOutputDataType.ROUTES, ["Name"]), [("P1 - P5",)])
        self.assertEqual(error.result.count(travexor.RouteOutputDataType.DIRECTIONS), 0)
        # The result stays in this process: a copy of the error from a pickle comes back without it.
        again = pickle.loads(pickle.dumps(error))
        self.assertEqual((again.code, str(again), vars(again)), (error.code, str(error), {"code": error.code}))
        # Without directions the same solve gives its result as ever.
        route.returnDirections = False
        self.assertTrue(route.solve().solveSucceeded)

    def test_fields_that_a_script_adds_to_its_stops_travel_with_them_and_refused_ones_are_named(self):
        route = travexor.Route(self.network)
        stops = travexor.RouteInputDataType.STOPS
        for fields, refusal in (([["Note", "Picture"]], 'Invalid field type: "Picture"'),
                                ([["Note", "Blob"]], 'Invalid field type: "Blob"'),
                                ([["Name", "Text"]], 'Field with this name already exists: "Name"'),
                                ([["Note", "Text"], ["A b", "Text"]], 'Invalid field name: "A b"'),
                                ([["Note", "Long", None, None, "x"]], 'Invalid field default: "x"'),
                                ([["Note", "Text", None, None, "ab\0cd"]], "holds a null character"),
                                ([["Weight", "Double"], ["Note", "Text", None, -5]],
                                 'The field "Note" is given the length -5, which cannot be negative.'),
                                ([], "You must specify at least one field definition.")):
            with self.assertRaisesRegex(travexor.Error, refusal):
                route.addFields(stops, fields)
        # A row of the wrong shape, or a name, type, alias or length of the wrong kind, is a TypeError that says so.
        for fields in ([["Note"]], [[1, "Text"]], [["Note", 4]], [["Note", "Text", 7]], [["Note", "Text", None, "20"]]):
            with self.subTest(fields=fields), self.assertRaisesRegex(TypeError, "name, type, alias, length, default"):
                route.addFields(stops, fields)
        # Nothing of a refused list was added.
        route.addFields(stops, [["Note", "text", "A note", 20, "none"], ["Weight", "Double"]])
        self.assertIn("Note", route.fieldNames(stops))
        table, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        source = ogr.Open(table.rsplit("/", 1)[0])
        places = [(place.GetField("Name"), place.GetGeometryRef().GetPoint_2D()) for place in source.GetLayer(0)]
        source = None
        with route.insertCursor(stops, ["SHAPE@XY", "Name", "Note", "Weight"]) as cursor:
            cursor.insertRow([places[0][1], places[0][0], "first", 2.5])
            cursor.insertRow([places[1][1], places[1][0], "second", 0.0])
        with route.insertCursor(stops, ["SHAPE@XY", "Name"]) as cursor:
            cursor.insertRow([places[1][1], "again"])
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        self.assertEqual(rows(result, travexor.RouteOutputDataType.STOPS, ["Name", "Note", "Weight"]),
                         [("P1", "first", 2.5), ("P5", "second", 0.0), ("again", "none", None)])

    def test_the_locate_settings_read_back_as_json_and_take_json_that_the_object_checks(self):
        route = travexor.Route(self.network)
        settings = json.loads(route.locateSettingsJson)
        self.assertEqual(settings["default"]["tolerance"], 5000)
        settings["default"]["tolerance"] = 100
        route.locateSettingsJson = json.dumps(settings)
        self.assertEqual(route.searchTolerance, 100)
        self.assertEqual(json.loads(route.locateSettingsJson), settings)
        for text, refusal in (("{}", 'the "default" key is missing'),
                              ('{"default": {"tolerance": "x"}}', 'the value for the "tolerance" key is invalid'),
                              ("not json", "Unexpected error applying locate settings JSON."),
                              ("", "Invalid argument.")):
            with self.assertRaisesRegex(travexor.Error, refusal):
                route.locateSettingsJson = text
        self.assertEqual(json.loads(route.locateSettingsJson), settings)

    def test_a_script_may_give_its_stops_bearings(self):
        route = travexor.Route(self.network)
        stops = travexor.RouteInputDataType.STOPS
        self.assertEqual(route.fieldNames(stops)[-3:], ["Bearing", "BearingTol", "NavLatency"])
        table, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        source = ogr.Open(table.rsplit("/", 1)[0])
        with route.insertCursor(stops, ["SHAPE@XY", "Name", "Bearing", "BearingTol"]) as cursor:
            for place, bearing in zip(source.GetLayer(0), (90.0, None)):
                cursor.insertRow([place.GetGeometryRef().GetPoint_2D(), place.GetField("Name"), bearing, 45.0])
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        self.assertEqual(rows(result, travexor.RouteOutputDataType.STOPS, ["Name", "Bearing", "BearingTol"]),
                         [("P1", 90.0, 45.0), ("P5", None, 45.0)])

    def test_the_route_outputs_are_numbered_as_scripts_know_them(self):
        self.assertEqual({kind.name: kind.value for kind in travexor.RouteOutputDataType},
                         {"STOPS": 0, "ROUTES": 1, "ROUTE_EDGES": 2, "DIRECTION_POINTS": 3, "DIRECTION_LINES": 4,
                          "DIRECTIONS": 5, "ROUTE_JUNCTIONS": 6, "ROUTE_TURNS": 7})

    def test_a_script_s_true_and_false_go_into_a_field_as_one_and_zero(self):
        """True is 1 to Python: a number or a text field that it fills holds what 1 would, not -1. A whole number of
        another type, as numpy has, is the int that it stands for."""

        class Whole:
            def __index__(self):
                return 0

        (_, first), (_, second), (_, srs) = travexor_places({"P1", "P5"})
        points = [(shape.GetX(), shape.GetY()) for shape in (first, second)]
        route = travexor.Route(self.network)
        fields = ["CurbApproach", "AdditionalTime", "RouteName"]
        with route.insertCursor(travexor.RouteInputDataType.STOPS, ["SHAPE@XY"] + fields) as cursor:
            cursor.insertRow([points[0], True, True, True])
            cursor.insertRow([points[1], Whole(), False, True])
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        self.assertEqual(sorted(rows(result, travexor.RouteOutputDataType.STOPS, fields), key=lambda row: row[1]),
                         [(0, 0.0, "1"), (1, 1.0, "1")])

    def test_a_number_of_another_type_fills_a_field_and_a_cutoff_as_the_float_that_it_stands_for(self):
        """Such as numpy's float32 (a numbers.Real, as a Fraction is) or a Decimal, as a database gives its numerics."""
        (_, first), (_, second), (_, srs) = travexor_places({"P1", "P5"})
        route = travexor.Route(self.network)
        with route.insertCursor(travexor.RouteInputDataType.STOPS, ["SHAPE@XY", "Name", "AdditionalTime"]) as cursor:
            cursor.insertRow([(first.GetX(), first.GetY()), "P1", fractions.Fraction(3, 2)])
            cursor.insertRow([(second.GetX(), second.GetY()), "P5", decimal.Decimal("2.25")])
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        self.assertEqual(sorted(rows(result, travexor.RouteOutputDataType.STOPS, ["Name", "AdditionalTime"])),
                         [("P1", 1.5), ("P5", 2.25)])
        allocation = travexor.LocationAllocation(self.network)
        for value in (fractions.Fraction(5, 2), decimal.Decimal("2.5")):
            allocation.defaultMeasurementCutoff = value
            self.assertEqual(allocation.defaultMeasurementCutoff, 2.5)
        # Python makes a Decimal beyond the largest float infinite, which a cutoff takes as none: it is refused, as an
        # int or a Fraction of that size is. An infinite Decimal is the infinite float.
        for row, beyond in enumerate((decimal.Decimal("1e400"), decimal.Decimal("-1e400"), 10**400,
                                      fractions.Fraction(10**400))):
            with self.subTest(row=row):
                with self.assertRaises(OverflowError):
                    allocation.defaultMeasurementCutoff = beyond
                self.assertEqual(allocation.defaultMeasurementCutoff, 2.5)
        for infinite in (decimal.Decimal("Infinity"), numpy.longdouble("inf")):
            allocation.defaultMeasurementCutoff = infinite
            self.assertEqual(allocation.defaultMeasurementCutoff, math.inf)
        with route.insertCursor(travexor.RouteInputDataType.STOPS, ["SHAPE@XY", "AdditionalTime"]) as cursor:
            with self.assertRaises(OverflowError) as refused:
                cursor.insertRow([(first.GetX(), first.GetY()), decimal.Decimal("1e400")])
        self.assertEqual(str(refused.exception), 'The field "AdditionalTime": Decimal too large to convert to float')
        with self.assertRaises(travexor.Error) as refused:
            allocation.defaultMeasurementCutoff = 1 + 2j
        self.assertEqual(str(refused.exception), "A value must be None, a number, a text, a datetime or a time of day.")

    # Where numpy's long double is a float, as on some machines, a longdouble of 1e400 is already infinite.
    @unittest.skipUnless(numpy.finfo(numpy.longdouble).max > sys.float_info.max,
                         "numpy's longdouble holds no number beyond the largest float here")
    def test_a_longdouble_beyond_the_largest_float_is_refused_as_a_decimal_of_its_size_is(self):
        """numpy makes such a longdouble infinite as a float, which a cutoff would take as none."""
        (_, first), _, _ = travexor_places({"P1", "P5"})
        allocation = travexor.LocationAllocation(self.network)
        allocation.defaultMeasurementCutoff = 2.5
        for beyond in (numpy.longdouble("1e400"), numpy.longdouble("-1e400")):
            with self.subTest(beyond=beyond):
                with self.assertRaisesRegex(OverflowError, "^[a-z0-9]+ too large to convert to float$"):
                    allocation.defaultMeasurementCutoff = beyond
                self.assertEqual(allocation.defaultMeasurementCutoff, 2.5)
        route = travexor.Route(self.network)
        with route.insertCursor(travexor.RouteInputDataType.STOPS, ["SHAPE@XY", "AdditionalTime"]) as cursor:
            with self.assertRaisesRegex(OverflowError, '^The field "AdditionalTime": [a-z0-9]+ too large to convert'):
                cursor.insertRow([(first.GetX(), first.GetY()), numpy.longdouble("1e400")])
        self.assertEqual(route.count(travexor.RouteInputDataType.STOPS), 0)

    def test_a_whole_number_setting_refuses_a_fraction_of_any_type_and_keeps_its_value(self):
        """A Decimal or a Fraction with a fraction is refused as a float is, not cut to its whole part."""
        objects = {kind: getattr(travexor, kind)(self.network) for kind in ("Route", "LocationAllocation")}
        for kind, setting in (("Route", "routeShapeType"), ("LocationAllocation", "facilityCount")):
            solver = objects[kind]
            before = getattr(solver, setting)
            for value in (2.5, decimal.Decimal("2.5"), fractions.Fraction(5, 2)):
                with self.subTest(setting=setting, value=value), self.assertRaises(TypeError):
                    setattr(solver, setting, value)
                self.assertEqual(getattr(solver, setting), before)
            setattr(solver, setting, True)
            self.assertEqual(getattr(solver, setting), 1)

        class Whole:
            def __index__(self):
                return 22

        # Units are given as any whole number is, such as numpy's, but not as a Decimal.
        route = objects["Route"]
        route.timeUnits = Whole()
        self.assertIs(route.timeUnits, travexor.TimeUnits.HOURS)
        with self.assertRaises(TypeError):
            route.timeUnits = decimal.Decimal(21)
        self.assertIs(route.timeUnits, travexor.TimeUnits.HOURS)

    def test_refused_values_raise_errors_that_say_so(self):
        route = travexor.Route(self.network)
        stops, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        route.load(travexor.RouteInputDataType.STOPS, stops)
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        named = 'Invalid argument: {} of {} does not take the value given.'
        for refused, text in (
                (lambda: route.count(99), named.format('"input_type"', "count")),
                (lambda: route.fieldNames(99), named.format('"input_type"', "fieldNames")),
                # Each call names itself, also where it asks for the class's fields first.
                (lambda: route.fieldMappings(99, stops), named.format('"input_type"', "fieldMappings")),
                (lambda: route.load(99, stops), named.format('"input_type"', "load")),
                (lambda: route.load(99, stops, use_location_fields=True), named.format('"input_type"', "load")),
                (lambda: route.load(99, stops, field_mappings=route.fieldMappings(0, stops)),
                 named.format('"input_type"', "load")),
                (lambda: route.insertCursor(99, ["Name"]),
                 named.format('"input_type" or "field_names"', "insertCursor")),
                (lambda: route.insertCursor(travexor.RouteInputDataType.STOPS, []),
                 named.format('"input_type" or "field_names"', "insertCursor")),
                (lambda: result.searchCursor(travexor.RouteOutputDataType.STOPS, []),
                 named.format('"output_type" or "field_names"', "searchCursor")),
                (lambda: route.addFields(99, [["Note", "Text"]]), named.format('"input_type"', "addFields")),
                (lambda: result.saveAsLayerFile(""), named.format('"output"', "saveAsLayerFile")),
                (lambda: result.saveRouteData(""), named.format('"output"', "saveRouteData")),
                (lambda: result.export(travexor.RouteOutputDataType.ROUTES, ""),
                 named.format('"output_type" or "output"', "export")),
                (lambda: travexor.PathCosts().read_arrow_files("", ["locations"], ["costs"]),
                 named.format('"folder", "locations_file_names", "costs_file_names" or "filter"', "read_arrow_files")),
                (lambda: setattr(route, "timeUnits", travexor.DistanceUnits.MILES),
                 'Invalid argument: the setting "timeUnits" does not take this value.'),
                (lambda: setattr(travexor.LocationAllocation(self.network), "facilityCount", 0),
                 'Invalid argument: the setting "facilityCount" does not take this value.')):
            # An earlier failure with a text of its own lends that text to none of them.
            with self.assertRaises(travexor.Error) as earlier:
                route.timeOfDay = [1, 2]
            self.assertEqual(str(earlier.exception), "A value must be None, a number, a text, a datetime or a time of day.")
            with self.assertRaises(travexor.Error) as raised:
                refused()
            self.assertEqual(raised.exception.code & 0xFFFFFFFF, 0x80070057)
            self.assertEqual(str(raised.exception), text)
        for setting, value, text in (
                ("routeShapeType", 99, 'The setting "routeShapeType" does not take this value.'),
                ("directionsStyle", -5, 'The setting "directionsStyle" does not take this value.'),
                ("travelMode", None, "A travel mode is given as a TravelMode or by its name."),
                ("travelMode", 3, "A travel mode is given as a TravelMode or by its name.")):
            with self.assertRaises(travexor.Error) as raised:
                setattr(route, setting, value)
            self.assertEqual(str(raised.exception), text)
        route.travelMode = travexor.NetworkDataset(self.network).default_travel_mode
        self.assertEqual(route.travelMode.name, "Driving Time")

    def test_an_error_comes_back_whole_from_a_pickle_or_a_copy(self):
        """As a process pool sends it from its worker: a pool whose result it could not make again waited forever."""
        with self.assertRaises(travexor.Error) as raised:
            travexor.Route(os.path.join(temporary_folder(self), "none.lms", "main", "Streets_ND"))
        raised.exception.add_note("while opening the network")
        # A script's own kind of error, whose __init__ takes other arguments, comes back as it did before errors had a
        # pickle of their own.
        own = NetworkMissing("city.lms")
        for error in (raised.exception, own):
            for again in (pickle.loads(pickle.dumps(error)), copy.copy(error), copy.deepcopy(error)):
                with self.subTest(error=type(error).__name__):
                    self.assertIs(type(again), type(error))
                    self.assertEqual((again.code, str(again), vars(again)), (error.code, str(error), vars(error)))
        self.assertEqual(vars(raised.exception)["__notes__"], ["while opening the network"])
        self.assertEqual(vars(own), {"code": -2147220735, "path": "city.lms"})

    def test_numbers_that_no_solve_could_take_are_refused_as_they_are_set(self):
        """Each numeric setting of the solver objects given a value that is no number or infinite: refused as it is set
        with the text given, the setting keeping its value, or else taken, where the solve takes it too."""
        negative_tolerance, negative = "Search tolerance value cannot be negative.", "Value cannot be negative."
        finite = "Value must be a finite number."
        objects = {kind: getattr(travexor, kind)(self.network)
                   for kind in ("Route", "ServiceArea", "LocationAllocation", "ODCostMatrix", "VehicleRoutingProblem")}
        cases = [
            ("Route", "searchTolerance", math.nan, finite),
            ("Route", "searchTolerance", math.inf, finite),
            ("Route", "searchTolerance", -math.inf, negative_tolerance),
            ("VehicleRoutingProblem", "searchTolerance", math.inf, finite),
            ("ServiceArea", "polygonTrimDistance", math.nan, finite),
            ("ServiceArea", "polygonTrimDistance", math.inf, finite),
            ("ServiceArea", "polygonTrimDistance", -math.inf, negative),
            ("LocationAllocation", "decayFunctionParameterValue", math.nan, finite),
            ("LocationAllocation", "decayFunctionParameterValue", math.inf, finite),
            ("LocationAllocation", "decayFunctionParameterValue", -math.inf, finite),
            ("LocationAllocation", "defaultCapacity", math.nan, "The default capacity must be greater than 0.0."),
            ("LocationAllocation", "targetMarketShare", math.inf,
             "The target market share must be greater than 0.0 and up to 100.0."),
            ("LocationAllocation", "defaultMeasurementCutoff", math.nan,
             'Invalid argument: the setting "defaultMeasurementCutoff" does not take this value.'),
            ("ODCostMatrix", "defaultImpedanceCutoff", math.nan,
             'Invalid argument: the setting "defaultImpedanceCutoff" does not take this value.'),
            # An infinite cutoff is none, and an infinite capacity none too.
            ("ODCostMatrix", "defaultImpedanceCutoff", math.inf, None),
            ("LocationAllocation", "defaultCapacity", math.inf, None),
        ]
        for kind, setting, value, text in cases:
            with self.subTest(kind=kind, setting=setting, value=value):
                solver = objects[kind]
                kept = getattr(solver, setting)
                if text is None:
                    setattr(solver, setting, value)
                    self.assertEqual(getattr(solver, setting), value)
                    setattr(solver, setting, kept)
                    continue
                with self.assertRaises(travexor.Error) as raised:
                    setattr(solver, setting, value)
                self.assertEqual(str(raised.exception), text)
                self.assertEqual(getattr(solver, setting), kept)

    def test_inputs_of_the_wrong_kind_raise_type_errors_that_say_so(self):
        network_text = ("A network is given by its catalog path, such as 'city.lms/main/Streets_ND', "
                        "or as a NetworkDataset.")
        point_text = 'The field "SHAPE@XY": A point is given as (x, y) or (x, y, z), or as None.'
        line_text = ('The field "SHAPE@": A line or polygon is given as a list of (x, y) or (x, y, z) points, '
                     "or as None.")
        route = travexor.Route(travexor.NetworkDataset(self.network))
        stops, lines = travexor.RouteInputDataType.STOPS, travexor.RouteInputDataType.LINE_BARRIERS
        for refused, text in (
                (lambda: travexor.Route(None), network_text),
                (lambda: travexor.ClosestFacility(3), network_text),
                (lambda: travexor.SnapToRoads(None), network_text),
                (lambda: route.insertCursor(stops, ["SHAPE@XY"]).insertRow(["POINT (1 2)"]), point_text),
                (lambda: route.insertCursor(stops, ["SHAPE@XY"]).insertRow([(1.0,)]), point_text),
                (lambda: route.insertCursor(stops, ["SHAPE@XY"]).insertRow([5]), point_text),
                (lambda: route.insertCursor(lines, ["SHAPE@"]).insertRow([[(1.0, 2.0), "x"]]), line_text)):
            with self.assertRaises(TypeError) as raised:
                refused()
            self.assertEqual(str(raised.exception), text)
        self.assertEqual(route.count(stops), 0)

    def test_a_path_object_serves_wherever_a_str_does_and_bytes_are_refused_as_before(self):
        """Each call that takes a path, given the same path as a str and as a pathlib.Path, does the same."""
        folder = pathlib.Path(temporary_folder(self))
        stops, _ = gapped_places(str(folder), {"P1", "P5"})
        network = pathlib.Path(self.network)

        def calls(path):
            route = travexor.Route(path(self.network))
            route.allowSaveRouteData = True
            mappings = route.fieldMappings(travexor.RouteInputDataType.STOPS, path(stops))
            route.load(travexor.RouteInputDataType.STOPS, path(stops), field_mappings=mappings)
            result = route.solve()
            self.assertTrue(result.solveSucceeded, result.solverMessages())
            named = str(folder / ("text" if path is str else "path"))
            result.export(travexor.RouteOutputDataType.STOPS, path(named + ".gpkg/Stops"))
            result.saveAsLayerFile(path(named + ".lyr"))
            result.saveRouteData(path(named + ".zip"))
            matrix = travexor.ODCostMatrix(travexor.NetworkDataset(path(self.network)))
            matrix.load(travexor.ODCostMatrixInputDataType.ORIGINS, path(stops))
            matrix.load(travexor.ODCostMatrixInputDataType.DESTINATIONS, path(stops))
            solved = matrix.solve()
            arrow = solved.toArrowTable(travexor.ODCostMatrixOutputDataType.LINES, ["Total_Time"],
                                        path(named + ".arrow"))
            solved.export(travexor.ODCostMatrixOutputDataType.ORIGINS, path(named + ".gpkg/Origins"))
            costs = solved.pathCosts()
            costs.write_arrow_files(path(named + "_costs"), path("locations"), path("costs"))
            read = travexor.PathCosts()
            read.read_arrow_files(path(named + "_costs"), [path("locations")], [path("costs")],
                                  [path(named + ".gpkg/Origins")])
            travexor.NetworkDataset(path(self.network)).export_csv_files(path(named + "_csv"))
            snap = travexor.SnapToRoads(path(self.network))
            snap.load(path(stops))
            return (result.count(travexor.RouteOutputDataType.STOPS), arrow, sorted(os.listdir(named + "_costs")),
                    sorted(os.listdir(named + "_csv")), snap.pointsExtentDiagonal())

        by_text, by_path = calls(str), calls(pathlib.Path)
        self.assertEqual(by_text[0], 2)
        self.assertEqual(by_path[0], 2)
        self.assertEqual(by_path[1], str(folder / "path.arrow"))
        self.assertEqual(by_text[2:], by_path[2:])
        for named in ("text", "path"):
            exported = ogr.Open(str(folder / (named + ".gpkg")))
            self.assertEqual(exported.GetLayerByName("Stops").GetFeatureCount(), 2)
            for file in (".lyr", ".zip", ".arrow"):
                self.assertGreater(os.path.getsize(folder / (named + file)), 0)
        # Bytes stay refused, as the type that no path takes.
        route = travexor.Route(network)
        for refused in (lambda: travexor.Route(os.fsencode(self.network)),
                        lambda: travexor.NetworkDataset(os.fsencode(self.network)),
                        lambda: route.load(travexor.RouteInputDataType.STOPS, os.fsencode(stops)),
                        lambda: route.load(travexor.RouteInputDataType.STOPS, pathlib.PurePosixPath(stops).as_posix()
                                           .encode())):
            with self.assertRaises(TypeError):
                refused()
        self.assertEqual(route.count(travexor.RouteInputDataType.STOPS), 0)

    def check_refused_settings(self, cases):
        """Each (kind, setting, value, error, text): the object of that kind refuses the value with that error and
        text, and keeps the setting's value."""
        objects = {}
        for kind, setting, value, error, text in cases:
            with self.subTest(setting=setting, value=value):
                solver = objects.setdefault(kind, getattr(travexor, kind)(self.network))
                kept = getattr(solver, setting)
                with self.assertRaises(error) as raised:
                    setattr(solver, setting, value)
                self.assertEqual(str(raised.exception), text)
                self.assertEqual(getattr(solver, setting), kept)

    def test_a_path_that_holds_a_null_character_is_refused_and_nothing_is_written(self):
        """The file system would read such a path only up to the character: a layer file named "x.txt\\0.lyr" was
        written as "x.txt"."""
        folder = temporary_folder(self)
        stops, _ = gapped_places(folder, {"P1", "P5"})
        route = travexor.Route(self.network)
        route.load(travexor.RouteInputDataType.STOPS, stops)
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        matrix = travexor.ODCostMatrix(self.network)
        matrix.load(travexor.ODCostMatrixInputDataType.ORIGINS, stops)
        matrix.load(travexor.ODCostMatrixInputDataType.DESTINATIONS, stops)
        lines = matrix.solve()
        before = sorted(os.listdir(folder))
        at = lambda name: os.path.join(folder, name)
        for row, (call, place) in enumerate((
                (lambda: result.saveAsLayerFile(at("route.txt\0.lyr")), len(folder) + 11),
                (lambda: result.saveRouteData(pathlib.Path(at("route.zip\0x"))), len(folder) + 11),
                (lambda: result.export(travexor.RouteOutputDataType.STOPS, at("out.gpkg\0/Stops")), len(folder) + 10),
                (lambda: lines.toArrowTable(travexor.ODCostMatrixOutputDataType.LINES, ["OriginID"],
                                            at("lines.arrow\0x")), len(folder) + 13),
                (lambda: lines.pathCosts().write_arrow_files(at("costs\0x"), "locations", "costs"), len(folder) + 7),
                (lambda: lines.pathCosts().write_arrow_files(folder, "locations\0x", "costs"), 10),
                (lambda: route.load(travexor.RouteInputDataType.STOPS, stops + "\0x"), len(stops) + 1),
                (lambda: travexor.Route(self.network + "\0x"), len(self.network) + 1))):
            with self.subTest(row=row):
                with self.assertRaises(travexor.Error) as refused:
                    call()
                self.assertEqual(str(refused.exception), f"A path holds a null character, as its character {place}, "
                                 "which no file name can hold.")
        self.assertEqual(sorted(os.listdir(folder)), before)
        self.assertEqual(route.count(travexor.RouteInputDataType.STOPS), 2)

    def test_a_setting_given_a_value_of_another_type_names_itself_and_the_type_that_it_takes(self):
        typed = 'The setting "{}" takes a value of type {}, not {}.'
        item = 'The setting "{}" takes a value of type {}; item {} of the {} given is of type {}.'
        self.check_refused_settings([
            ("Route", "findBestSequence", "yes", TypeError, typed.format("findBestSequence", "bool", "str")),
            ("Route", "searchTolerance", "x", TypeError, typed.format("searchTolerance", "float", "str")),
            ("Route", "accumulateAttributes", "Meters", TypeError,
             typed.format("accumulateAttributes", "List[str]", "str")),
            ("Route", "directionsLanguage", 5, TypeError, typed.format("directionsLanguage", "str", "int")),
            ("Route", "timeUnits", "minutes", TypeError, typed.format("timeUnits", "int", "str")),
            ("Route", "routeShapeType", 2.0, TypeError, typed.format("routeShapeType", "int", "float")),
            ("Route", "timeZoneForTimeOfDay", "UTC", TypeError, typed.format("timeZoneForTimeOfDay", "int", "str")),
            ("Route", "searchSources", "Streets", TypeError, typed.format("searchSources", "List[List[str]]", "str")),
            ("ServiceArea", "defaultImpedanceCutoffs", 5, TypeError,
             typed.format("defaultImpedanceCutoffs", "List[float]", "int")),
            ("Route", "timeUnits", 21.0, TypeError, typed.format("timeUnits", "int", "float")),
            # A list of the wrong items is a list still: the item is named.
            ("Route", "accumulateAttributes", ["Meters", 5], TypeError,
             item.format("accumulateAttributes", "List[str]", 2, "list", "int")),
            ("Route", "searchSources", ["Streets", ""], TypeError,
             item.format("searchSources", "List[List[str]]", 1, "list", "str")),
            ("ServiceArea", "defaultImpedanceCutoffs", (2.0, "5"), TypeError,
             item.format("defaultImpedanceCutoffs", "List[float]", 2, "tuple", "str")),
        ])
        mappings = travexor.Route(self.network).fieldMappings(travexor.RouteInputDataType.STOPS,
                                                              gapped_places(temporary_folder(self), {"P1"})[0])
        with self.assertRaises(TypeError) as raised:
            mappings["Name"].mappedFieldName = 5
        self.assertEqual(str(raised.exception), typed.format("mappedFieldName", "Optional[str]", "int"))

    def test_a_setting_of_codes_reads_back_as_the_member_that_names_its_code(self):
        """As units do: what a script set, by member or by number, reads back as the member, and a code that no member
        names as the int."""
        t = travexor
        cases = [
            ("ODCostMatrix", "lineShapeType", t.LineShapeType.NO_LINE),
            ("Route", "routeShapeType", t.RouteShapeType.STRAIGHT_LINE),
            ("Route", "timeZoneForTimeFields", t.TimeZoneUsage.UTC),
            ("Route", "timeZoneForTimeOfDay", t.TimeZoneUsage.UTC),
            ("ClosestFacility", "routeShapeType", t.RouteShapeType.NONE),
            ("ClosestFacility", "timeOfDayUsage", t.TimeOfDayUsage.END_TIME),
            ("ClosestFacility", "travelDirection", t.TravelDirection.FROM_FACILITY),
            ("LocationAllocation", "problemType", t.LocationAllocationProblemType.MAXIMIZE_COVERAGE),
            ("LocationAllocation", "allocationLineShape", t.LineShapeType.NO_LINE),
            ("LocationAllocation", "travelDirection", t.TravelDirection.TO_FACILITY),
            ("ServiceArea", "travelDirection", t.TravelDirection.TO_FACILITY),
            ("VehicleRoutingProblem", "excessTransitTimeImportance", t.PenaltyFactor.HIGH),
            ("VehicleRoutingProblem", "timeWindowViolationImportance", t.PenaltyFactor.LOW),
            ("VehicleRoutingProblem", "routeShapeType", t.RouteShapeType.STRAIGHT_LINE),
            ("VehicleRoutingProblem", "timeZoneForTimeFields", t.TimeZoneUsage.UTC),
            ("LastMileDelivery", "routeShapeType", t.RouteShapeType.NONE),
            ("LastMileDelivery", "timeZoneForTimeFields", t.TimeZoneUsage.UTC),
        ]
        for kind, setting, member in cases:
            with self.subTest(kind=kind, setting=setting):
                solver = getattr(travexor, kind)(self.network)
                # The first value is one that a new object holds.
                self.assertIsInstance(getattr(solver, setting), type(member))
                setattr(solver, setting, int(member))
                self.assertIs(getattr(solver, setting), member)
                setattr(solver, setting, member)
                self.assertIs(getattr(solver, setting), member)
        closest = travexor.ClosestFacility(self.network)
        closest.timeOfDayUsage = 7
        self.assertIs(type(closest.timeOfDayUsage), int)
        self.assertEqual(closest.timeOfDayUsage, 7)

    def test_a_whole_number_that_no_32_bit_integer_holds_is_out_of_the_settings_range(self):
        """Where a number of another type keeps the object's own refusal."""
        beyond = 'The setting "{}" takes whole numbers from -2147483648 to 2147483647: {} is out of range.'
        self.check_refused_settings([
            ("LocationAllocation", "facilityCount", 2**40, travexor.Error, beyond.format("facilityCount", 2**40)),
            ("Route", "routeShapeType", -2**31 - 1, travexor.Error, beyond.format("routeShapeType", -2**31 - 1)),
            ("ODCostMatrix", "defaultDestinationCount", 2**40, travexor.Error,
             beyond.format("defaultDestinationCount", 2**40)),
            ("ODCostMatrix", "defaultDestinationCount", 2**31, travexor.Error,
             beyond.format("defaultDestinationCount", 2**31)),
            ("ODCostMatrix", "defaultDestinationCount", 2**64, travexor.Error,
             beyond.format("defaultDestinationCount", 2**64)),
            ("ODCostMatrix", "defaultDestinationCount", 2.0, travexor.Error, "Value must be of type integer."),
            # Units are whole numbers too.
            ("Route", "timeUnits", 2**40, travexor.Error, beyond.format("timeUnits", 2**40)),
            ("Route", "directionsDistanceUnits", -2**63, travexor.Error,
             beyond.format("directionsDistanceUnits", -2**63)),
        ])
        matrix = travexor.ODCostMatrix(self.network)
        matrix.defaultDestinationCount = 2**31 - 1
        self.assertEqual(matrix.defaultDestinationCount, 2**31 - 1)

    def test_a_refused_value_of_a_row_names_its_field(self):
        """A bad value among the fields of a row is refused as before, with its field's name in front of the text."""
        fields = ["Name", "SHAPE@XY", "TimeWindowStart", "Attr_Minutes"]
        good = ["P1", (1.0, 2.0), datetime.datetime(2024, 5, 1, 8), 2.5]
        value_text = "A value must be None, a number, a text, a datetime or a time of day."
        cases = (
            ("Attr_Minutes", [1, 2], travexor.Error, value_text),
            ("Name", object(), travexor.Error, value_text),
            ("TimeWindowStart", datetime.datetime(1, 1, 1), travexor.Error,
             "The date lies outside the years 100 to 9999."),
            ("Attr_Minutes", 10**400, OverflowError, "int too large to convert to float"),
            ("SHAPE@XY", "POINT (1 2)", TypeError, "A point is given as (x, y) or (x, y, z), or as None."),
        )
        route = travexor.Route(self.network)
        stops = travexor.RouteInputDataType.STOPS
        for field, value, kind, text in cases:
            with self.subTest(field=field, value=value):
                row = list(good)
                row[fields.index(field)] = value
                with route.insertCursor(stops, fields) as cursor, self.assertRaises(kind) as raised:
                    cursor.insertRow(row)
                self.assertEqual(str(raised.exception), f'The field "{field}": {text}')
                if kind is travexor.Error:
                    self.assertEqual(raised.exception.code & 0xFFFFFFFF, 0x80070057)
        self.assertEqual(route.count(stops), 0)

    def test_a_solve_on_a_network_edited_since_its_build_says_so(self):
        network = edited_copy(self, self.network)
        table, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        route = travexor.Route(network)
        route.load(travexor.RouteInputDataType.STOPS, table)

        def warnings():
            result = route.solve()
            self.assertTrue(result.solveSucceeded, result.solverMessages())
            return [code for _, code, _ in result.solverMessages(travexor.MessageSeverity.WARNING)]

        self.assertIn(30344, warnings())
        fresh = travexor.Route(self.network)
        fresh.load(travexor.RouteInputDataType.STOPS, table)
        self.assertNotIn(30344, [code for _, code, _ in fresh.solve().solverMessages()])
        # A build by the command line, which the solve takes up, leaves nothing to warn of.
        subprocess.run([os.environ["TRAVEXOR_CLI"], "BuildNetwork", network], check=True, capture_output=True)
        self.assertNotIn(30344, warnings())

    def test_a_load_of_meters_taken_for_degrees_is_warned_of_by_the_next_solve(self):
        folder = temporary_folder(self)
        stops = travexor.RouteInputDataType.STOPS

        def load(name, points):
            path = os.path.join(folder, name)
            with open(path, "w") as file:
                json.dump({"type": "FeatureCollection", "features": [
                    {"type": "Feature", "properties": {"Name": f"S{i}"},
                     "geometry": {"type": "Point", "coordinates": point}} for i, point in enumerate(points)]}, file)
            route = travexor.Route(self.network)
            route.load(stops, path)
            return route

        def warnings(route):
            return [code for _, code, _ in route.solve().solverMessages(travexor.MessageSeverity.WARNING)]

        # The network's own coordinates, in a GeoJSON file that has lost its "crs" member, and so reads as WGS 84.
        meters = load("meters.geojson", [[758000, 5226000], [759000, 5227000]])
        self.assertEqual(warnings(meters).count(30386), 1)
        # The load's warning goes with the solve after it only.
        self.assertNotIn(30386, warnings(meters))
        self.assertNotIn(30386, warnings(load("degrees.geojson", [[9.52, 47.14], [9.53, 47.15]])))

    def test_a_load_of_points_without_a_coordinate_system_is_warned_of_by_the_next_solve(self):
        folder = temporary_folder(self)

        def warnings(points, system):
            path = os.path.join(folder, f"{len(os.listdir(folder))}.shp")
            data = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(path)
            layer = data.CreateLayer("stops", system, ogr.wkbPoint)
            for x, y in points:
                feature = ogr.Feature(layer.GetLayerDefn())
                feature.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({x} {y})"))
                layer.CreateFeature(feature)
            data = None
            route = travexor.Route(self.network)
            route.load(travexor.RouteInputDataType.STOPS, path)
            return [code for _, code, _ in route.solve().solverMessages(travexor.MessageSeverity.WARNING)]

        # Degrees in a shapefile that has lost its .prj are taken for the network's meters and locate nothing.
        self.assertEqual(warnings([(9.52, 47.14), (9.53, 47.15)], None).count(30380), 1)
        wgs84 = osr.SpatialReference()
        wgs84.ImportFromEPSG(4326)
        self.assertNotIn(30380, warnings([(9.52, 47.14), (9.53, 47.15)], wgs84))

    def test_threads_may_share_a_solver_object(self):
        table, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        route = travexor.Route(self.network)
        route.load(travexor.RouteInputDataType.STOPS, table)
        totals = []

        def work(solves):
            for _ in range(solves):
                result = route.solve()
                self.assertTrue(result.solveSucceeded, result.solverMessages())
                totals.extend(total for total, in rows(result, travexor.RouteOutputDataType.ROUTES, ["Total_Minutes"]))
                self.assertEqual(route.count(travexor.RouteInputDataType.STOPS), 2)

        run_in_threads(self, work, [100, 100])
        self.assertEqual(len(totals), 200)
        for total in totals:
            self.assertAlmostEqual(total, self.costs[("Driving Time", "P1", "P5")], places=5)

    def test_a_result_saves_its_layer_and_route_data_while_another_thread_solves_its_object(self):
        folder = temporary_folder(self)
        table, _ = gapped_places(folder, {f"P{i}" for i in range(1, 38)} - {"P8"})
        child = subprocess.run([sys.executable, "-c", SAVING_WHILE_SOLVING, self.network, table, "60"], cwd=folder,
                               capture_output=True, text=True, env=python_environment(), timeout=600)
        self.assertEqual(child.returncode, 0, child.stderr)
        # Every route data, and the layers of the results that no solve of the other thread has changed.
        self.assertGreaterEqual(int(child.stdout), 60)

    def test_the_closest_facility_is_the_cheapest_known_one(self):
        folder = temporary_folder(self)
        incidents, _ = gapped_places(folder, {"P1"})
        facilities_folder = temporary_folder(self)
        facilities, ids = gapped_places(facilities_folder, {f"P{i}" for i in range(2, 9)})
        closest = travexor.ClosestFacility(self.network)
        closest.travelDirection = travexor.TravelDirection.TO_FACILITY
        closest.load(travexor.ClosestFacilityInputDataType.INCIDENTS, incidents)
        closest.load(travexor.ClosestFacilityInputDataType.FACILITIES, facilities)
        result = closest.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        [(total, facility)] = rows(result, travexor.ClosestFacilityOutputDataType.ROUTES,
                                   ["Total_Minutes", "FacilityOID"])
        reached = [name for name in ids.values() if ("Driving Time", "P1", name) in self.costs]
        best = min((self.costs[("Driving Time", "P1", name)], name) for name in reached)
        self.assertEqual(ids[facility], best[1])
        self.assertAlmostEqual(total, best[0], places=5)

    def test_a_closest_facility_takes_its_time_of_day_as_the_start_or_the_end_of_each_route(self):
        incidents, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        facilities, _ = gapped_places(temporary_folder(self), {f"P{i}" for i in range(2, 9)})
        eight = datetime.datetime(2026, 7, 2, 8, 0)
        for usage in (travexor.TimeOfDayUsage.START_TIME, travexor.TimeOfDayUsage.END_TIME):
            closest = travexor.ClosestFacility(self.network)
            self.assertEqual(closest.timeOfDayUsage, travexor.TimeOfDayUsage.START_TIME)
            closest.defaultTargetFacilityCount = 2
            closest.timeOfDay = eight
            closest.timeOfDayUsage = usage
            self.assertEqual(closest.timeOfDayUsage, usage)
            closest.load(travexor.ClosestFacilityInputDataType.INCIDENTS, incidents)
            closest.load(travexor.ClosestFacilityInputDataType.FACILITIES, facilities)
            result = closest.solve()
            self.assertTrue(result.solveSucceeded, result.solverMessages())
            routes = rows(result, travexor.ClosestFacilityOutputDataType.ROUTES,
                          ["StartTime", "EndTime", "Total_Minutes"])
            self.assertEqual(len(routes), 4)
            for start, end, minutes in routes:
                self.assertAlmostEqual((end - start).total_seconds(), minutes * 60, delta=0.002)
                self.assertEqual(start if usage == travexor.TimeOfDayUsage.START_TIME else end, eight)
        # A code of neither kind is kept, and refused by the solve that would use it.
        closest.timeOfDayUsage = 7
        self.assertEqual(closest.timeOfDayUsage, 7)
        with self.assertRaisesRegex(travexor.Error, "time of day usage must be 0"):
            closest.solve()

    def test_location_allocation_opens_the_facility_that_costs_least(self):
        facilities, facility_ids = gapped_places(temporary_folder(self), {"P1", "P2", "P3"})
        demand, demand_ids = gapped_places(temporary_folder(self), {f"P{i}" for i in range(4, 20)})
        allocation = travexor.LocationAllocation(self.network)
        allocation.facilityCount = 1
        allocation.problemType = travexor.LocationAllocationProblemType.MINIMIZE_IMPEDANCE
        allocation.load(travexor.LocationAllocationInputDataType.FACILITIES, facilities)
        allocation.load(travexor.LocationAllocationInputDataType.DEMAND_POINTS, demand)
        result = allocation.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        chosen = [(facility_ids[oid], total, count)
                  for oid, kind, count, total in rows(result, travexor.LocationAllocationOutputDataType.FACILITIES,
                                                      ["FacilityOID", "FacilityType", "DemandCount", "Total_Minutes"])
                  if kind == 3]
        [(name, total, count)] = chosen

        def cost_from(facility):
            reached = [self.costs[("Driving Time", facility, d)] for d in demand_ids.values()
                       if ("Driving Time", facility, d) in self.costs]
            return len(reached), sum(reached)

        self.assertEqual((count, round(total, 4)), (cost_from(name)[0], round(cost_from(name)[1], 4)))
        best = max(facility_ids.values(), key=lambda f: (cost_from(f)[0], -cost_from(f)[1]))
        self.assertEqual(name, best)

    def test_service_areas_have_a_polygon_for_each_facility_and_break(self):
        facilities, _ = gapped_places(temporary_folder(self), {"P1", "P2", "P3"})
        area = travexor.ServiceArea(self.network)
        area.defaultImpedanceCutoffs = [2.0, 4.0]
        area.load(travexor.ServiceAreaInputDataType.FACILITIES, facilities)
        result = area.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        polygons = rows(result, travexor.ServiceAreaOutputDataType.POLYGONS, ["FacilityOID", "FromBreak", "ToBreak"])
        self.assertEqual(sorted((oid, low, high) for oid, low, high in polygons),
                         [(oid, low, high) for oid in (2, 5, 8) for low, high in ((0, 2), (2, 4))])

    def test_service_areas_trimmed_farther_than_the_raster_reaches_have_no_polygon(self):
        facilities, _ = gapped_places(temporary_folder(self), {"P1"})
        for trim in (1e300, 1e305):
            area = travexor.ServiceArea(self.network)
            area.defaultImpedanceCutoffs = [5.0]
            area.polygonTrimDistance = trim
            area.load(travexor.ServiceAreaInputDataType.FACILITIES, facilities)
            result = area.solve()
            self.assertTrue(result.solveSucceeded, result.solverMessages())
            self.assertEqual(rows(result, travexor.ServiceAreaOutputDataType.POLYGONS, ["ToBreak"]), [], trim)
            self.assertIn('Unable to create service area polygon(s) for Location "P1".',
                          [text for _, _, text in result.solverMessages()], trim)

    def test_service_area_polygons_are_trimmed_in_the_units_and_from_the_sources_that_the_script_names(self):
        facilities, _ = gapped_places(temporary_folder(self), {"P1"})

        def polygon(**settings):
            area = travexor.ServiceArea(self.network)
            area.defaultImpedanceCutoffs = [3.0]
            for name, value in settings.items():
                setattr(area, name, value)
            area.load(travexor.ServiceAreaInputDataType.FACILITIES, facilities)
            result = area.solve()
            self.assertTrue(result.solveSucceeded, result.solverMessages())
            return [shape for shape, in rows(result, travexor.ServiceAreaOutputDataType.POLYGONS, ["SHAPE@"])]

        def span(vertices):
            xs, ys = [x for x, _ in vertices], [y for _, y in vertices]
            return max(xs) - min(xs) + max(ys) - min(ys)

        self.assertEqual(travexor.ServiceArea(self.network).polygonTrimDistanceUnits, travexor.DistanceUnits.METERS)
        meters = polygon(polygonTrimDistance=100)
        self.assertEqual(len(meters), 1)
        self.assertEqual(polygon(polygonTrimDistance=0.1, polygonTrimDistanceUnits=travexor.DistanceUnits.KILOMETERS),
                         meters)
        feet = polygon(polygonTrimDistance=100, polygonTrimDistanceUnits=travexor.DistanceUnits.FEET)
        self.assertEqual(len(feet), 1)
        self.assertNotEqual(feet, meters)
        self.assertLess(span(feet[0]), span(meters[0]))
        with self.assertRaises(travexor.Error):
            travexor.ServiceArea(self.network).polygonTrimDistanceUnits = 0

        area = travexor.ServiceArea(self.network)
        self.assertEqual(area.excludeSourcesFromPolygons, [])
        area.excludeSourcesFromPolygons = ["Streets"]
        self.assertEqual(area.excludeSourcesFromPolygons, ["Streets"])
        area.load(travexor.ServiceAreaInputDataType.FACILITIES, facilities)
        result = area.solve()
        self.assertFalse(result.solveSucceeded)
        self.assertIn("All edge sources are excluded from polygon generation.",
                      [text for _, _, text in result.solverMessages(travexor.MessageSeverity.ERROR)])


    def test_the_locate_settings_and_overrides_of_a_script_change_its_solve_and_refuse_bad_values(self):
        stops, _ = gapped_places(temporary_folder(self), {"P1", "P5"})

        def solve(table=stops, use_location_fields=False, **settings):
            route = travexor.Route(self.network)
            for name, value in settings.items():
                setattr(route, name, value)
                self.assertEqual(getattr(route, name), value)
            route.load(travexor.RouteInputDataType.STOPS, table, use_location_fields=use_location_fields)
            result = route.solve()
            errors = [text for _, _, text in result.solverMessages(travexor.MessageSeverity.ERROR)]
            if not result.solveSucceeded:
                return errors
            [(total,)] = rows(result, travexor.RouteOutputDataType.ROUTES, ["Total_Minutes"])
            return round(total, 6)

        expected = round(self.costs[("Driving Time", "P1", "P5")], 6)
        default = travexor.Route(self.network)
        self.assertEqual((default.searchSources, default.allowAutoRelocate, default.overrides),
                         ([["Streets", ""]], True, ""))
        self.assertEqual(solve(), expected)
        # On the junctions alone the stops lie elsewhere; a query that leaves out every street finds no place.
        self.assertNotEqual(solve(searchSources=[["Streets_ND_Junctions", ""]]), expected)
        self.assertEqual(solve(searchQuery=[["Streets", "1=0"], ["Streets_ND_Junctions", ""]]),
                         ['"Stops" does not contain valid input for any route.'])
        # The solver reads the cutoff of its searches from the overrides.
        self.assertEqual(solve(overrides='{"RouteCutoff":1}'), ["No solution found."])

        # Stops whose stored locations name an edge that the network lacks are placed again by their shapes only
        # where automatic relocation is allowed.
        places = dict(travexor_places(["P1", "P5"]))
        path = os.path.join(temporary_folder(self), "stale.gpkg")
        database = ogr.GetDriverByName("GPKG").CreateDataSource(path)
        layer = database.CreateLayer("Stale", places["srs"], ogr.wkbPoint)
        fields = {"Name": ogr.OFTString, "SourceID": ogr.OFTInteger, "SourceOID": ogr.OFTInteger,
                  "PosAlong": ogr.OFTReal, "SideOfEdge": ogr.OFTInteger}
        for name, kind in fields.items():
            layer.CreateField(ogr.FieldDefn(name, kind))
        for name in ("P1", "P5"):
            feature = ogr.Feature(layer.GetLayerDefn())
            for field, value in zip(fields, (name, 1, 999999, 0.5, 1)):
                feature.SetField(field, value)
            feature.SetGeometry(places[name])
            layer.CreateFeature(feature)
        database = None
        self.assertEqual(solve(path + "/Stale", True), expected)
        self.assertIn('"Stops" does not contain valid input for any route.',
                      solve(path + "/Stale", True, allowAutoRelocate=False))

        for name, value, message in (
                ("searchSources", [], "You must specify at least one source to locate on."),
                ("searchSources", [["Streets", ""], ["STREETS", ""]], "The list cannot contain duplicate items."),
                ("searchQuery", [["Lanes", ""], ["Paths", ""]],
                 'The following source names are not valid: "Lanes", "Paths"'),
                ("searchQuery", [["Streets"]], r"A source is given as \[name, where clause\]\.")):
            with self.subTest(name=name, value=value):
                route = travexor.Route(self.network)
                with self.assertRaisesRegex(travexor.Error, message):
                    setattr(route, name, value)
                self.assertEqual(route.searchSources, [["Streets", ""]])
        route = travexor.Route(self.network)
        route.searchQuery = [["Streets", "1=0"]]
        with self.assertRaisesRegex(travexor.Error, "The searchSources property supersedes the searchQuery property"):
            route.searchSources = [["Streets", ""]]
        self.assertEqual(route.searchSources, [["Streets", "1=0"]])


if __name__ == "__main__":
    unittest.main()
