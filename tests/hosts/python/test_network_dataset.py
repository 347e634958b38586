"""The network dataset object from Python: its cursors feed a search of our own, and its CSV files open in GDAL."""

import contextlib
import datetime
import json
import math
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

from osgeo import ogr

import travexor
from built_networks import (built_network, data_folder, edited_copy, known_costs, run, run_in_threads,
                            temporary_folder)
from edge_dijkstra import EdgeSearch


def read_features(name, layer_name):
    source = ogr.Open(os.path.join(data_folder(), "streets", name + ".gpkg"))
    layer = source.GetLayerByName(layer_name)
    return [(feature.GetFID(), feature.GetField("Name"), feature.GetGeometryRef().GetPoints()) for feature in layer]


def place_on_line(point, line):
    """The distance of the point from the line, and its position along it as a share of the line's length."""
    best = (math.inf, 0.0)
    walked = 0.0
    length = sum(math.dist(a[:2], b[:2]) for a, b in zip(line, line[1:]))
    for a, b in zip(line, line[1:]):
        (ax, ay), (bx, by) = a[:2], b[:2]
        segment = math.dist((ax, ay), (bx, by))
        t = 0.0 if segment == 0 else max(0.0, min(1.0, ((point[0] - ax) * (bx - ax) + (point[1] - ay) * (by - ay)) / segment**2))
        off = math.dist(point[:2], (ax + t * (bx - ax), ay + t * (by - ay)))
        if off < best[0]:
            best = (off, (walked + t * segment) / length)
        walked += segment
    return best


class NetworkDatasetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.path = built_network("liechtenstein")
        cls.network = travexor.NetworkDataset(cls.path)

    def test_describes_the_network(self):
        self.assertTrue(self.network.built)
        self.assertEqual(self.network.edge_count, 3963)
        self.assertEqual(self.network.turn_count, 2)
        self.assertIn("Streets", self.network.dataset_names)
        self.assertTrue(self.network.source_catalog_path(1).endswith("/main/Streets"))
        self.assertEqual(self.network.default_travel_mode.name, "Driving Time")
        self.assertEqual(self.network.attribute_units["Meters"], travexor.DistanceUnits.METERS)
        self.assertIs(self.network.attribute_units["Minutes"], travexor.TimeUnits.MINUTES)
        self.assertEqual(sorted(travexor.ElementType), [1, 2, 3])

    def test_two_travel_modes_are_equal_where_their_settings_are(self):
        modes = self.network.travel_modes
        driving = modes["Driving Time"]
        self.assertEqual(driving, self.network.travel_modes["Driving Time"])
        self.assertEqual(driving, self.network.default_travel_mode)
        self.assertNotEqual(driving, modes["Trucking Time"])
        self.assertNotEqual(driving, "Driving Time")
        # A solver object reads back the mode that it was given, by object or by name.
        route = travexor.Route(self.path)
        for name, mode in modes.items():
            with self.subTest(mode=name):
                route.travelMode = mode
                self.assertEqual(route.travelMode, mode)
                route.travelMode = name
                self.assertEqual(route.travelMode, mode)
        self.assertEqual(len({*modes.values(), *travexor.NetworkDataset(self.path).travel_modes.values()}), len(modes))

    def test_a_failure_carries_its_code_and_text(self):
        with self.assertRaises(travexor.Error) as raised:
            self.network.edge_cursor(["EID", "COST"])
        self.assertEqual(raised.exception.code & 0xFFFFFFFF, 0x80004005)
        self.assertIn("require a travel_mode", str(raised.exception))
        with self.assertRaises(travexor.Error) as raised:
            list(self.network.edge_cursor(["EID"], eids=[1, 2, 99999]))
        self.assertEqual(str(raised.exception), "Invalid EID: 99999")
        with self.assertRaises(travexor.Error) as raised:
            self.network.source_catalog_path(99)
        self.assertEqual(str(raised.exception), "The network has no source with the ID 99.")
        for area in ("x", [(1.0, 2.0), (3.0,)], (1.0, 2.0, 3.0, "x"), (1.0, 2.0, 3.0), [(1.0, 2.0), 3.0]):
            with self.assertRaises(TypeError) as raised:
                self.network.edge_cursor(["EID"], area_of_interest=area)
            self.assertEqual(str(raised.exception),
                             "An area_of_interest is an extent (xmin, ymin, xmax, ymax) or a ring of (x, y) pairs.")
        # An area that encloses nothing would meet no feature: it is refused, where it gave no rows.
        for area in ([], [(538000.0, 5220000.0)], [(538000.0, 5220000.0), (541000.0, 5223000.0)],
                     [(538000.0, 5220000.0), (539000.0, 5221000.0), (541000.0, 5223000.0)],
                     (538000.0, 5220000.0, 538000.0, 5223000.0)):
            for cursor in (self.network.edge_cursor, self.network.junction_cursor, self.network.turn_cursor):
                with self.subTest(area=area, cursor=cursor.__name__):
                    with self.assertRaises(travexor.Error) as raised:
                        cursor(["EID"], area_of_interest=area)
                    self.assertEqual(str(raised.exception),
                                     "An area_of_interest encloses no area: give an extent whose corners differ in x "
                                     "and in y, or a ring of at least three points that are not on one line.")

    def test_edges_come_in_both_directions(self):
        rows = list(self.network.edge_cursor(["EID", "DIRECTION"], attribute_names=["Meters"]))
        self.assertEqual(len(rows), 2 * self.network.edge_count)
        self.assertEqual([eid for eid, _, _ in rows[:4]], [1, 2, 3, 4])
        self.assertEqual([along for _, along, _ in rows[:2]], [True, False])
        self.assertEqual(rows[0][2], rows[1][2])

    def test_a_cursor_read_after_its_block_says_that_it_has_been_closed(self):
        for cursor, count in ((self.network.edge_cursor, 2 * self.network.edge_count),
                              (self.network.junction_cursor, self.network.junction_count),
                              (self.network.turn_cursor, self.network.turn_count)):
            with self.subTest(cursor=cursor.__name__):
                with cursor(["EID"]) as rows:
                    self.assertEqual(next(rows)[0], 1)
                    self.assertEqual(sum(1 for _ in rows), count - 1)
                with self.assertRaisesRegex(travexor.Error, "The cursor has been closed."):
                    next(rows)
                with self.assertRaises(ZeroDivisionError):
                    with cursor(["EID"]) as rows:
                        1 / 0
                with self.assertRaisesRegex(travexor.Error, "The cursor has been closed."):
                    next(rows)

    def test_an_edge_search_over_the_cursors_finds_the_known_costs(self):
        places = {name: points[0] for _, name, points in read_features("liechtenstein", "Places")}
        streets = read_features("liechtenstein", "Streets")
        located = {}
        for name, point in places.items():
            off, share, oid = min(place_on_line(point, line) + (oid,) for oid, _, line in streets)
            self.assertLess(off, 0.01, name)
            located[name] = (oid, share)
        costs = known_costs("liechtenstein")
        for mode_name in ["Driving Time", "Trucking Time"]:
            search = EdgeSearch(self.network, self.network.travel_modes[mode_name])
            for origin in ["P1", "P2", "P3"]:
                for destination in sorted(places):
                    expected = costs.get((mode_name, origin, destination))
                    found = search.cost(located[origin], located[destination])
                    with self.subTest(mode=mode_name, origin=origin, destination=destination):
                        if expected is None:
                            self.assertIsNone(found)
                        else:
                            self.assertIsNotNone(found)
                            self.assertLessEqual(abs(found - expected), 1e-5 + 1e-5 * expected)

    def test_a_time_and_an_area_reach_the_cursors(self):
        mode = self.network.travel_modes["Driving Time"]
        plain = list(self.network.edge_cursor(["EID", "COST"], travel_mode=mode, eids=[1, 2]))
        timed = list(self.network.edge_cursor(["EID", "COST"], travel_mode=mode, eids=[1, 2],
                                              time=datetime.datetime(2026, 3, 2, 8, 0)))
        self.assertEqual(plain, timed)  # these streets have no traffic
        # A date without a clock is that day at midnight.
        midnight = datetime.datetime(2026, 3, 2)
        for time in (midnight, datetime.date(2026, 3, 2)):
            self.assertEqual(list(self.network.edge_cursor(["EID", "COST"], travel_mode=mode, eids=[1, 2], time=time)),
                             plain)
        everywhere = list(self.network.junction_cursor(["EID"]))
        (x, y), = [points[0] for _, name, points in read_features("liechtenstein", "Places") if name == "P1"]
        near = list(self.network.junction_cursor(["EID"], area_of_interest=(x - 500, y - 500, x + 500, y + 500)))
        self.assertTrue(0 < len(near) < len(everywhere))
        self.assertTrue(set(near) <= set(everywhere))

    def test_threads_may_share_the_object(self):
        # On a network edited since its build each export asks the database about the network and fails at once,
        # so the threads ask it all the time.
        network = travexor.NetworkDataset(edited_copy(self, self.path))

        def work(output):
            for _ in range(300):
                with self.assertRaises(travexor.Error) as raised:
                    network.export_csv_files(output)
                self.assertIn("is not built, or its sources have changed", str(raised.exception))
                self.assertFalse(network.built)

        run_in_threads(self, work, [temporary_folder(self) for _ in range(2)])

    def test_threads_may_share_a_cursor(self):
        # Each row goes to exactly one of the threads that read the cursor, whole.
        fields, attributes = ["EID", "SOURCEOID", "FROMPOSITION", "TOPOSITION"], ["Meters", "Minutes"]
        alone = sorted(self.network.edge_cursor(fields, attribute_names=attributes))
        for _ in range(3):
            cursor = self.network.edge_cursor(fields, attribute_names=attributes)
            taken = {}

            def work(thread):
                taken[thread] = list(cursor)

            run_in_threads(self, work, range(4))
            self.assertEqual(sorted(row for rows in taken.values() for row in rows), alone)

    def test_the_csv_files_open_in_gdal(self):
        folder = temporary_folder(self)
        self.network.export_csv_files(folder, travel_mode=self.network.travel_modes["Trucking Time"])
        self.assertEqual(sorted(os.listdir(folder)), ["Adjacencies.csv", "Edges.csv", "Junctions.csv", "Turns.csv"])
        report = subprocess.run(["ogrinfo", "-ro", "-so", "-al", os.path.join(folder, "Edges.csv")],
                                check=True, capture_output=True, text=True).stdout
        self.assertIn(f"Feature Count: {2 * self.network.edge_count}", report)
        self.assertIn("TurnParticipation: String", report)
        source = ogr.Open(os.path.join(folder, "Edges.csv"))  # the layer lives only as long as its source
        edges = source.GetLayer(0)
        first = edges.GetNextFeature()
        self.assertEqual(first.GetField("EID"), "1")
        self.assertEqual(float(first.GetField("Meters")), round(next(iter(
            self.network.edge_cursor(["EID"], attribute_names=["Meters"])))[1], 4))

    def test_the_description_is_read_as_another_program_left_it(self):
        folder = os.path.join(temporary_folder(self), "copy.lms")
        shutil.copytree(os.path.dirname(os.path.dirname(self.path)), folder)
        network = travexor.NetworkDataset(os.path.join(folder, "main", "Streets_ND"))
        self.assertNotIn("FunctionalHierarchy", network.attribute_units)
        run("generate-hierarchy", network.catalogPath)
        self.assertIn("FunctionalHierarchy", network.attribute_units)

    def test_a_network_opened_by_a_relative_path_stays_itself_when_the_working_folder_changes(self):
        # Two folders in each of which the same relative path names another network.
        here, there = temporary_folder(self), temporary_folder(self)
        os.symlink(os.path.dirname(os.path.dirname(self.path)), os.path.join(here, "net.lms"))
        os.symlink(os.path.dirname(os.path.dirname(built_network("moscow"))), os.path.join(there, "net.lms"))
        self.addCleanup(os.chdir, os.getcwd())
        os.chdir(here)
        network = travexor.NetworkDataset("net.lms/main/Streets_ND")
        os.chdir(there)
        self.assertEqual(network.catalogPath, os.path.join(here, "net.lms/main/Streets_ND"))
        places = os.path.join(os.path.dirname(self.path), "Places")
        matrix = travexor.ODCostMatrix(network)
        matrix.load(travexor.ODCostMatrixInputDataType.ORIGINS, places)
        matrix.load(travexor.ODCostMatrixInputDataType.DESTINATIONS, places)
        result = matrix.solve()
        self.assertTrue(result.solveSucceeded)
        with result.searchCursor(travexor.ODCostMatrixOutputDataType.LINES,
                                 ["OriginName", "DestinationName", "Total_Time"]) as lines:
            found = {(origin, destination): cost for origin, destination, cost in lines}
        self.assertAlmostEqual(found[("P1", "P2")], known_costs("liechtenstein")[("Driving Time", "P1", "P2")], places=5)

    def test_a_network_never_built_says_so(self):
        database = os.path.join(temporary_folder(self), "unbuilt.lms")
        os.mkdir(database)
        streets = os.path.join(data_folder(), "streets")
        shutil.copy(os.path.join(streets, "liechtenstein.gpkg"), os.path.join(database, "data.gpkg"))
        run("CreateNetworkDatasetFromTemplate", os.path.join(streets, "liechtenstein.xml"), database + "/main")
        network = travexor.NetworkDataset(database + "/main/Streets_ND")
        self.assertFalse(network.built)
        self.assertIsNone(network.build_time)  # where it read 1970-01-01
        with self.assertRaises(travexor.Error) as raised:
            network.edge_cursor(["EID"])
        self.assertIn("has not been built", str(raised.exception))
        with self.assertRaises(travexor.Error):
            network.export_csv_files(temporary_folder(self))

    def test_a_network_built_at_the_start_of_1970_reads_that_time(self):
        # As a machine whose clock has not been set may build: the copy's build record says the count of seconds 0.
        folder = os.path.join(temporary_folder(self), "epoch.lms")
        shutil.copytree(os.path.dirname(os.path.dirname(self.path)), folder)
        with contextlib.closing(sqlite3.connect(os.path.join(folder, "data.gpkg"))) as database, database:
            [(state,)] = database.execute("SELECT state FROM travexor_records WHERE name = 'Streets_ND'")
            database.execute("UPDATE travexor_records SET state = ? WHERE name = 'Streets_ND'",
                             (json.dumps(dict(json.loads(state), time=0)),))
        network = travexor.NetworkDataset(os.path.join(folder, "main", "Streets_ND"))
        self.assertTrue(network.built)
        self.assertEqual(network.build_time, datetime.datetime(1970, 1, 1))


class RoadClosuresTest(unittest.TestCase):
    """Alderwick, whose live feed closes the middle block of Main Street, read at three in the morning of May 1st."""

    @classmethod
    def setUpClass(cls):
        cls.town = subprocess.Popen([os.environ["TRAVEXOR_ALDERWICK_FEEDS"]], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, text=True)
        cls.addClassCleanup(cls.stop_town)
        path, eid, config = (cls.town.stdout.readline().rstrip("\n") for _ in range(3))
        if not config:
            raise RuntimeError("the town and its feed could not be made")
        cls.closed_eid = int(eid)
        folder = tempfile.mkdtemp(prefix="travexor-python-")
        cls.addClassCleanup(shutil.rmtree, folder, True)
        variables = {"TRAFFIC_MANAGER_CONFIG_PATH": config, "TRAVEXOR_SETTINGS": os.path.join(folder, "settings.json")}
        cls.kept = {name: os.environ.get(name) for name in variables}
        cls.addClassCleanup(cls.put_back_variables)
        os.environ.update(variables)
        run("BuildOpenLRCache", path)
        cls.network = travexor.NetworkDataset(path)

    @classmethod
    def stop_town(cls):
        """The end of its input ends the program, which removes its files; one that does not end is killed."""
        cls.town.stdin.close()
        try:
            cls.town.wait(timeout=60)
        except subprocess.TimeoutExpired:
            cls.town.kill()
            cls.town.wait()
        cls.town.stdout.close()

    @classmethod
    def put_back_variables(cls):
        for name, value in cls.kept.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value

    def publish(self, what):
        self.town.stdin.write(what + "\n")
        self.town.stdin.flush()
        self.assertEqual(self.town.stdout.readline(), "ok\n")

    def minutes(self):
        """The travel time of the closed block as its edge cursor reads it."""
        (eid, time), = self.network.edge_cursor(["EID", "TIME"], travel_mode=self.network.default_travel_mode,
                                                time=datetime.datetime(2026, 5, 1, 3, 0), eids=[self.closed_eid])
        return time

    def test_the_cursors_read_a_closed_road_as_a_solve_does(self):
        settings = os.environ["TRAVEXOR_SETTINGS"]
        self.publish("open")
        open_minutes = self.minutes()
        self.assertGreater(open_minutes, 0)
        self.publish("close")
        cases = [("no settings", None, False),
                 ("ignored", {"IgnoreRoadClosures": 1}, True),
                 ("not ignored", {"IgnoreRoadClosures": 0}, False),
                 # The cursors belong to no solver: a group of the solvers' own says nothing to them.
                 ("ignored by the fleets alone", {"VRPSolver": {"IgnoreRoadClosures": 1}}, False)]
        for name, values, ignored in cases:
            with self.subTest(name):
                if values is None:
                    if os.path.exists(settings):
                        os.remove(settings)
                else:
                    with open(settings, "w") as file:
                        json.dump({"Software": {"KOVU": {"Travexor": values}}}, file)
                minutes = self.minutes()
                if ignored:
                    self.assertEqual(minutes, open_minutes)
                else:
                    self.assertNotEqual(minutes, open_minutes)


if __name__ == "__main__":
    unittest.main()
