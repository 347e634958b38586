"""A matrix of 2,000 origins by 2,000 destinations is read line by line without its lines being held anywhere."""

import ctypes
import os
import resource
import unittest

from osgeo import ogr

import travexor
from built_networks import built_network, data_folder, temporary_folder

SIZE = 2000
# The address sanitizer holds what is freed aside, up to 256 MB by default, before it is used again: rows read and
# dropped one by one grow the process until that much is held.
QUARANTINE_MEGABYTES = 256 if hasattr(ctypes.CDLL(None), "__asan_init") else 0


def street_points(folder):
    """A point on each of the first SIZE streets of the test data, in a table of our own."""
    source = ogr.Open(os.path.join(data_folder(), "streets", "liechtenstein.gpkg"))
    streets = source.GetLayerByName("Streets")
    path = os.path.join(folder, "points.gpkg")
    target = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = target.CreateLayer("Points", streets.GetSpatialRef(), ogr.wkbPoint)
    for street in streets:
        if layer.GetFeatureCount() == SIZE:
            break
        point = ogr.Geometry(ogr.wkbPoint)
        point.AddPoint_2D(*street.GetGeometryRef().GetPoint_2D(0))
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetGeometry(point)
        layer.CreateFeature(feature)
    target = None
    return path + "/Points"


def resident_megabytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


class LargeMatrixTest(unittest.TestCase):
    def test_lines_stream_in_flat_memory(self):
        points = street_points(temporary_folder(self))
        matrix = travexor.ODCostMatrix(built_network("liechtenstein"))
        matrix.load(travexor.ODCostMatrixInputDataType.ORIGINS, points)
        matrix.load(travexor.ODCostMatrixInputDataType.DESTINATIONS, points)
        result = matrix.solve()
        self.assertTrue(result.solveSucceeded)
        lines = travexor.ODCostMatrixOutputDataType.LINES
        count = result.count(lines)
        self.assertGreater(count, 3_000_000)

        before = resident_megabytes()
        read = 0
        with result.searchCursor(lines, ["OriginID", "DestinationID", "Total_Time"]) as cursor:
            for _ in cursor:
                read += 1
        grown = resident_megabytes() - before
        self.assertEqual(read, count)
        # Held as Python rows the lines would take some 300 bytes each, a gigabyte in all.
        self.assertLess(grown, 50 + QUARANTINE_MEGABYTES, f"{grown:.0f} MB more for {read} lines")


if __name__ == "__main__":
    unittest.main()
