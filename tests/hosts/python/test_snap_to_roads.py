"""Snapping a GPS track on Liechtenstein through the package: load, solve, export in another spatial reference and read
back with GDAL; distances against geographiclib; one exception for each kind of failure."""

import datetime
import os
import pickle
import random
import unittest

from geographiclib.geodesic import Geodesic
from osgeo import ogr, osr

import travexor
from built_networks import built_network, run_in_threads, temporary_folder

UTM32 = 32632


def reference(code):
    system = osr.SpatialReference()
    system.ImportFromEPSG(code)
    system.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return system


def longest_street(network):
    """The geometry, in UTM, of the longest street of the network's database."""
    data = ogr.Open(os.path.join(network.split("/main/")[0], "data.gpkg"))
    layer = data.GetLayerByName("Streets")
    best = max(layer, key=lambda feature: feature.GetGeometryRef().Length())
    return best.GetGeometryRef().Clone()


def write_track(path, street, count, noise, seed):
    """`count` points along a street, every 5 s, moved by seeded noise; returns their (x, y)."""
    rng = random.Random(seed)
    source = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = source.CreateLayer("Track", reference(UTM32), ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("location_timestamp", ogr.OFTDateTime))
    layer.CreateField(ogr.FieldDefn("horizontal_accuracy", ogr.OFTReal))
    start = datetime.datetime(2026, 5, 4, 8, 0, 0)
    points = []
    length = street.Length()
    for i in range(count):
        along = street.Value(length * (i + 0.5) / count)
        x, y = along.GetX() + rng.gauss(0, noise), along.GetY() + rng.gauss(0, noise)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({x} {y})"))
        time = start + datetime.timedelta(seconds=5 * i)
        feature.SetField("location_timestamp", time.year, time.month, time.day, time.hour, time.minute, time.second, 0)
        feature.SetField("horizontal_accuracy", float(noise))
        layer.CreateFeature(feature)
        points.append((x, y))
    source = None
    return points


class SnapToRoadsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.network = built_network("liechtenstein")
        cls.street = longest_street(cls.network)

    def track(self, count=12, noise=3.0):
        folder = temporary_folder(self)
        path = os.path.join(folder, "track.gpkg")
        return folder, path + "/Track", write_track(path, self.street, count, noise, seed=7)

    def test_snapped_points_and_lines_read_back_in_another_spatial_reference(self):
        folder, track, _ = self.track()
        snap = travexor.SnapToRoads(self.network, output_coordinate_system=4326)
        snap.returnLines = True
        snap.returnLocationFields = True
        snap.load(track)
        result = snap.solve()
        self.assertTrue(result.solveSucceeded, result.messages())
        self.assertEqual(result.outputSpatialReferenceCode, 4326)
        output = os.path.join(folder, "out.gpkg")
        result.export(travexor.SnapToRoadsOutput.POINTS, output + "/Snapped")
        result.export(travexor.SnapToRoadsOutput.LINES, output + "/Lines")

        data = ogr.Open(output)
        points = data.GetLayerByName("Snapped")
        self.assertEqual(points.GetSpatialRef().GetAuthorityCode(None), "4326")
        self.assertEqual(points.GetFeatureCount(), 12)
        to_utm = osr.CoordinateTransformation(reference(4326), reference(UTM32))
        for feature in points:
            self.assertGreater(feature.GetField("Confidence"), 0)
            x, y, _ = to_utm.TransformPoint(feature.GetGeometryRef().GetX(), feature.GetGeometryRef().GetY())
            on_street = ogr.CreateGeometryFromWkt(f"POINT ({x} {y})").Distance(self.street)
            self.assertLess(on_street, 0.05)
        lines = data.GetLayerByName("Lines")
        self.assertEqual(lines.GetSpatialRef().GetAuthorityCode(None), "4326")
        self.assertEqual(lines.GetFeatureCount(), 1)
        line = lines.GetNextFeature()
        self.assertEqual(line.GetField("SourceID"), "1")
        # The cut line lies on the street in degrees, not in the network's meters.
        vertices = [vertex for part in line.GetGeometryRef() for vertex in part.GetPoints()]
        self.assertGreater(len(vertices), 1)
        for lon, lat in vertices:
            x, y, _ = to_utm.TransformPoint(lon, lat)
            self.assertLess(ogr.CreateGeometryFromWkt(f"POINT ({x} {y})").Distance(self.street), 0.05)

    def test_the_extent_diagonal_is_the_geodesic_of_geographiclib(self):
        _, track, points = self.track()
        snap = travexor.SnapToRoads(self.network)
        snap.load(track)
        xs, ys = [x for x, _ in points], [y for _, y in points]
        to_wgs84 = osr.CoordinateTransformation(reference(UTM32), reference(4326))
        lon1, lat1, _ = to_wgs84.TransformPoint(min(xs), min(ys))
        lon2, lat2, _ = to_wgs84.TransformPoint(max(xs), max(ys))
        expected = Geodesic.WGS84.Inverse(lat1, lon1, lat2, lon2)["s12"]
        self.assertGreater(expected, 100)
        self.assertAlmostEqual(snap.pointsExtentDiagonal(), expected, delta=1e-6 * expected)

    def test_each_kind_of_failure_is_its_own_exception(self):
        _, track, _ = self.track()
        snap = travexor.SnapToRoads(self.network)
        with self.assertRaises(travexor.InvalidSnapSettingError) as refused:
            snap.travelMode = "Flying"
        self.assertEqual(refused.exception.kind, 3)
        with self.assertRaises(travexor.TooManyPointsError) as too_many:
            snap.load(track, limit=5)
        self.assertEqual(too_many.exception.kind, 1)
        with self.assertRaises(travexor.SnapToRoadsFailed) as failed:
            snap.settings = '{"searchToleranceInMeters": -5}'
        self.assertIn("cannot be negative", str(failed.exception))
        # Nothing in the module raises the second kind; the mapping is what a caller sees.
        with self.assertRaises(travexor.SnapToRoadsServiceError) as service:
            travexor._raise_snap_error(2, "the service failed")
        self.assertEqual(str(service.exception), "the service failed")
        # Each comes back whole from a pickle, as from the worker of a process pool.
        for raised in (refused, too_many, failed, service):
            again = pickle.loads(pickle.dumps(raised.exception))
            self.assertIs(type(again), type(raised.exception))
            self.assertEqual((again.kind, again.code, str(again)),
                             (raised.exception.kind, raised.exception.code, str(raised.exception)))
        kinds = [travexor.SnapToRoadsFailed, travexor.TooManyPointsError, travexor.SnapToRoadsServiceError,
                 travexor.InvalidSnapSettingError]
        self.assertEqual(len(set(kinds)), 4)
        self.assertTrue(all(issubclass(kind, travexor.SnapToRoadsError) for kind in kinds))

    def test_threads_may_share_the_object(self):
        # Two threads solve and export while a third appends the track again and changes settings: every solve sees
        # whole loads, and its result keeps them through the export.
        folder, track, _ = self.track(count=40)
        snap = travexor.SnapToRoads(self.network)
        snap.returnLines = True
        snap.load(track)
        exported = []

        def work(thread):
            for i in range(15):
                if thread == 0:
                    snap.load(track)
                    snap.settings = '{"searchToleranceInMeters": %d}' % (30 + i)
                    snap.returnLocationFields = i % 2 == 1
                    self.assertGreater(snap.pointsExtentDiagonal(), 100)
                    continue
                result = snap.solve()
                self.assertTrue(result.solveSucceeded, result.messages())
                output = os.path.join(folder, f"out{thread}.gpkg")
                result.export(travexor.SnapToRoadsOutput.POINTS, output + "/Snapped")
                result.export(travexor.SnapToRoadsOutput.LINES, output + "/Lines")
                data = ogr.Open(output)
                exported.append(data.GetLayerByName("Snapped").GetFeatureCount())

        run_in_threads(self, work, range(3))
        self.assertEqual(len(exported), 30)
        self.assertTrue(all(count % 40 == 0 and 40 <= count <= 640 for count in exported), exported)

    def test_a_lone_point_gives_a_result_that_did_not_succeed(self):
        _, track, _ = self.track(count=1)
        snap = travexor.SnapToRoads(self.network)
        snap.load(track)
        result = snap.solve()
        self.assertFalse(result.solveSucceeded)
        self.assertEqual(result.messages(1)[0][2], "Need at least 2 valid points.")


if __name__ == "__main__":
    unittest.main()
