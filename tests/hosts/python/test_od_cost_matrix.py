"""Cost matrices through the package: costs as the known ones, one count of lines wherever they are read, the units
asked for, and path-cost files that come back as they went."""

import json
import math
import os
import re
import shutil
import subprocess
import time
import unittest

from osgeo import ogr

import travexor
from built_networks import built_network, edited_copy, gapped_places, known_costs, temporary_folder

LINES = travexor.ODCostMatrixOutputDataType.LINES
ORIGINS = travexor.ODCostMatrixInputDataType.ORIGINS
DESTINATIONS = travexor.ODCostMatrixInputDataType.DESTINATIONS
POINT_BARRIERS = travexor.ODCostMatrixInputDataType.POINT_BARRIERS
ADDED_COST = 2  # the barrier type that adds to the cost of passing it
ARROW_READER = os.path.join(os.path.dirname(__file__), "..", "..", "support", "arrow", "read_arrow.mjs")


class ODCostMatrixTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.network = built_network("liechtenstein")

    def solve(self, table, time_units=None, distance_units=None, mode="Driving Time", barrier=None, cutoff=None):
        """`barrier`: a point and the time that it adds, in the time units."""
        matrix = travexor.ODCostMatrix(self.network)
        matrix.travelMode = mode
        if time_units is not None:
            matrix.timeUnits = time_units
        if distance_units is not None:
            matrix.distanceUnits = distance_units
        if cutoff is not None:
            matrix.defaultImpedanceCutoff = cutoff
        matrix.load(ORIGINS, table)
        matrix.load(DESTINATIONS, table)
        if barrier is not None:
            with matrix.insertCursor(POINT_BARRIERS, ["SHAPE@XY", "BarrierType", "Attr_Minutes"]) as cursor:
                cursor.insertRow([barrier[0], ADDED_COST, barrier[1]])
        result = matrix.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        return result

    def test_costs_are_the_known_ones_with_the_scripts_ids(self):
        table, ids = gapped_places(temporary_folder(self))
        result = self.solve(table)
        costs = known_costs("liechtenstein")
        fields = ["OriginOID", "DestinationOID", "Total_Time"]
        with result.searchCursor(LINES, fields) as lines:
            found = {(ids[o], ids[d]): cost for o, d, cost in lines}
        expected = {(o, d): c for (mode, o, d), c in costs.items() if mode == "Driving Time"}
        self.assertEqual(set(found), set(expected))
        for pair, cost in expected.items():
            self.assertLessEqual(abs(found[pair] - cost), 1e-5 + 1e-5 * cost, pair)

    def test_the_lines_are_counted_alike_wherever_they_are_read(self):
        table, _ = gapped_places(temporary_folder(self))
        result = self.solve(table)
        count = result.count(LINES)
        with result.searchCursor(travexor.ODCostMatrixOutputDataType.ORIGINS, ["DestinationCount"]) as origins:
            reached = sum(n for (n,) in origins)
        with result.searchCursor(LINES, ["OriginID"]) as lines:
            rows = sum(1 for _ in lines)
        path = result.toArrowTable(LINES, ["OriginID", "DestinationID", "Total_Time"], max_batch_size=1000)
        witness = json.loads(subprocess.run(["node", ARROW_READER, path], check=True, capture_output=True,
                                            text=True).stdout)
        self.assertEqual(count, reached)
        self.assertEqual(count, rows)
        self.assertEqual(count, sum(witness["batches"]))
        self.assertEqual([name for name, _, _ in witness["fields"]], ["OriginID", "DestinationID", "Total_Time"])
        self.assertTrue(all(batch <= 1000 for batch in witness["batches"]))

        database = os.path.join(temporary_folder(self), "out.gpkg")
        result.export(LINES, database + "/Lines")
        exported = ogr.Open(database)
        self.assertEqual(exported.GetLayerByName("Lines").GetFeatureCount(), count)

    def test_an_export_replaces_a_table_but_no_source_of_a_network(self):
        folder = temporary_folder(self)
        table, _ = gapped_places(folder)
        result = self.solve(table)
        database = os.path.join(folder, "out.gpkg")
        stale = ogr.GetDriverByName("GPKG").CreateDataSource(database)
        lines = stale.CreateLayer("Lines", geom_type=ogr.wkbNone)
        lines.CreateField(ogr.FieldDefn("Stale", ogr.OFTInteger))
        lines.CreateFeature(ogr.Feature(lines.GetLayerDefn()))
        lines = stale = None
        result.export(LINES, database + "/Lines")
        exported = ogr.Open(database)
        self.assertEqual(exported.GetLayerByName("Lines").GetFeatureCount(), result.count(LINES))

        copy = os.path.join(folder, "copy.lms")
        shutil.copytree(os.path.dirname(os.path.dirname(self.network)), copy)
        for path, reason in [(copy + "/Streets", "is a source of the network"),
                             (copy + "/main", "which is no table"),
                             (copy + "/main/Streets_ND", "which is no table")]:
            with self.subTest(path=path), self.assertRaisesRegex(Exception, reason):
                result.export(LINES, path)
        streets = ogr.Open(os.path.join(copy, "data.gpkg"))
        self.assertGreater(streets.GetLayerByName("Streets").GetFeatureCount(), 0)
        # A GeoPackage alone names no table, and the refusal says where its name goes.
        with self.assertRaisesRegex(travexor.Error, re.escape('after the database, as "out.gpkg/Routes"')):
            result.export(LINES, database)

    def test_units_differ_by_exact_factors_with_a_barriers_added_time_and_a_cutoff(self):
        table, ids = gapped_places(temporary_folder(self), {"P1", "P2", "P3", "P4"})
        source = ogr.Open(table.rsplit("/", 1)[0])
        at_p1 = next(f.GetGeometryRef().GetPoint_2D() for f in source.GetLayer(0) if f.GetField("Name") == "P1")
        fields = ["OriginOID", "DestinationOID", "Total_Time", "Total_Distance"]

        def lines(**settings):
            with self.solve(table, **settings).searchCursor(LINES, fields) as cursor:
                return {(ids[o], ids[d]): (t, km) for o, d, t, km in cursor}

        plain = lines()
        # Half a minute at P1 takes P1 to P2 beyond a cutoff of 11.5 minutes, and P1 to P3 not.
        cutoff = 11.5
        self.assertLess(plain[("P1", "P2")][0], cutoff)
        self.assertGreater(plain[("P1", "P2")][0] + 0.5, cutoff)
        self.assertLess(plain[("P1", "P3")][0] + 0.5, cutoff)
        metric = lines(time_units=travexor.TimeUnits.MINUTES, distance_units=travexor.DistanceUnits.KILOMETERS,
                       barrier=(at_p1, 0.5), cutoff=cutoff)
        imperial = lines(time_units=travexor.TimeUnits.HOURS, distance_units=travexor.DistanceUnits.MILES,
                         barrier=(at_p1, 0.5 / 60), cutoff=cutoff / 60)
        self.assertNotIn(("P1", "P2"), metric)
        self.assertAlmostEqual(metric[("P1", "P3")][0], plain[("P1", "P3")][0] + 0.5, places=9)
        self.assertEqual(set(metric), set(imperial))
        for pair, (minutes, kilometers) in metric.items():
            hours, miles = imperial[pair]
            self.assertAlmostEqual(hours * 60, minutes, places=9)
            self.assertAlmostEqual(miles * 1.609344, kilometers, places=9)

    def test_a_whole_number_beyond_64_bits_is_a_float_or_refused(self):
        matrix = travexor.ODCostMatrix(self.network)
        matrix.defaultImpedanceCutoff = 2**64
        self.assertEqual(matrix.defaultImpedanceCutoff, float(2**64))
        with self.assertRaises(travexor.Error):
            matrix.defaultDestinationCount = 2**64
        with self.assertRaises(OverflowError):
            matrix.defaultImpedanceCutoff = 10**400
        self.assertEqual(matrix.defaultImpedanceCutoff, float(2**64))

    def test_path_costs_come_back_from_their_files(self):
        table, _ = gapped_places(temporary_folder(self), {"P1", "P2", "P3"})
        costs = self.solve(table).pathCosts()
        folder = temporary_folder(self)
        costs.write_arrow_files(folder, "locations", "costs")
        self.assertEqual(sorted(os.listdir(folder)), ["costs.arrow", "locations.arrow"])
        read = travexor.PathCosts()
        self.assertIsNone(read.network_build_time)
        read.read_arrow_files(folder, ["locations"], ["costs"])
        self.assertEqual(read.network_build_time, costs.network_build_time)
        with self.assertRaises(travexor.Error) as raised:
            read.read_arrow_files(folder, ["locations"], ["missing"])
        self.assertIn('File "missing.arrow" not found', str(raised.exception))
        self.assertEqual(read.network_build_time, costs.network_build_time)

    def test_path_costs_keep_the_build_that_they_were_solved_on(self):
        table, _ = gapped_places(temporary_folder(self), {"P1", "P2", "P3"})
        path = edited_copy(self, self.network)
        network = travexor.NetworkDataset(path)
        matrix = travexor.ODCostMatrix(path)
        matrix.load(ORIGINS, table)
        matrix.load(DESTINATIONS, table)
        first = matrix.solve()
        built = first.pathCosts().network_build_time
        while int(time.time()) <= built:
            time.sleep(0.05)
        network.updateNetworkDefinition(rebuild=True)
        second = matrix.solve()
        self.assertTrue(second.solveSucceeded, second.solverMessages())
        self.assertGreater(second.pathCosts().network_build_time, built)
        # The first result's costs are those of the old build, and its files must say so to be refused on the new one.
        self.assertEqual(first.pathCosts().network_build_time, built)
        folder = temporary_folder(self)
        first.pathCosts().write_arrow_files(folder, "locations", "costs")
        read = travexor.PathCosts()
        read.read_arrow_files(folder, ["locations"], ["costs"])
        self.assertEqual(read.network_build_time, built)

    def test_an_insert_cursor_loads_its_rows_when_its_block_ends(self):
        table, ids = gapped_places(temporary_folder(self), {"P1", "P2", "P3"})
        source = ogr.Open(table.rsplit("/", 1)[0])
        points = {f.GetField("Name"): f.GetGeometryRef().GetPoint_2D() for f in source.GetLayer(0)}
        matrix = travexor.ODCostMatrix(self.network)
        matrix.load(DESTINATIONS, table)
        with matrix.insertCursor(ORIGINS, ["Name", "SHAPE@XY"], append=False) as cursor:
            ids = [cursor.insertRow([name, points[name]]) for name in ("P3", "P1")]
        self.assertEqual(ids, [1, 2])
        self.assertEqual(matrix.count(ORIGINS), 2)
        with self.assertRaises(ZeroDivisionError):
            with matrix.insertCursor(ORIGINS, ["Name", "SHAPE@XY"]) as cursor:
                cursor.insertRow(["P2", points["P2"]])
                1 / 0
        self.assertEqual(matrix.count(ORIGINS), 2)
        with self.assertRaises(travexor.Error):
            matrix.insertCursor(ORIGINS, ["shape@xy"])
        result = matrix.solve()
        self.assertEqual(result.solverMessages(travexor.MessageSeverity.WARNING), [])
        costs = known_costs("liechtenstein")
        with result.searchCursor(LINES, ["OriginName", "DestinationName", "Total_Time"]) as lines:
            found = {(o, d): t for o, d, t in lines}
        with self.assertRaisesRegex(travexor.Error, "The cursor has been closed."):
            next(lines)
        self.assertEqual(len(found), 6)
        for (origin, destination), minutes in found.items():
            self.assertAlmostEqual(minutes, costs[("Driving Time", origin, destination)], places=5)

    def test_an_insert_cursor_rounds_a_whole_number_with_a_fraction_as_a_load_does(self):
        table, _ = gapped_places(temporary_folder(self), {"P1", "P2", "P3"})
        source = ogr.Open(table.rsplit("/", 1)[0])
        points = [f.GetGeometryRef().GetPoint_2D() for f in source.GetLayer(0)]
        matrix = travexor.ODCostMatrix(self.network)
        matrix.load(DESTINATIONS, table)
        with matrix.insertCursor(ORIGINS, ["SHAPE@XY", "TargetDestinationCount"]) as cursor:
            cursor.insertRow([points[0], 1.6])
            cursor.insertRow([points[1], 1])
        result = matrix.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        with result.searchCursor(LINES, ["OriginID"]) as lines:
            counts = [origin for (origin,) in lines]
        self.assertEqual([counts.count(1), counts.count(2)], [2, 1])
        warnings = [text for _, _, text in result.solverMessages(travexor.MessageSeverity.WARNING)]
        self.assertEqual(len(warnings), 1, warnings)
        self.assertIn("field TargetDestinationCount, which holds whole numbers, numbers with a fraction such as 1.6",
                      warnings[0])


if __name__ == "__main__":
    unittest.main()
