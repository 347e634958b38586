"""The package under the locale that a script sets for its desktop, German or Turkish: every number keeps its period,
read or written, and every name its case rules."""

import datetime
import locale
import os
import shutil
import subprocess
import unittest

import travexor
from osgeo import ogr
from built_networks import built_network, gapped_places, known_costs, temporary_folder


def set_made_locale(test, name):
    """Compiles the UTF-8 locale NAME, "de_DE" say, into a temporary folder and makes it the process's, as a script
    does with locale.setlocale, until the test ends."""
    if not shutil.which("localedef"):
        raise unittest.SkipTest("localedef is not installed")
    if not os.path.exists(os.path.join("/usr/share/i18n/locales", name)):
        raise unittest.SkipTest(f"the locale sources of {name} are not installed (Debian's package locales holds them)")
    folder = temporary_folder(test)
    subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(folder, name + ".UTF-8")], check=True,
                   capture_output=True)
    before, path = locale.setlocale(locale.LC_ALL), os.environ.get("LOCPATH")

    def restore():
        if path is None:
            os.environ.pop("LOCPATH", None)
        else:
            os.environ["LOCPATH"] = path
        locale.setlocale(locale.LC_ALL, before)

    test.addCleanup(restore)
    os.environ["LOCPATH"] = folder
    locale.setlocale(locale.LC_ALL, name + ".UTF-8")


def layer_rows(path, layer):
    source = ogr.Open(path)
    return [[feature.GetField(i) for i in range(feature.GetFieldCount())] for feature in source.GetLayerByName(layer)]


class LocaleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.network = built_network("liechtenstein")

    def walk(self):
        """What a script sees and writes: solves given numbers, times and names, what it reads back, the files it
        exports and the messages it is given."""
        folder = temporary_folder(self)
        places, _ = gapped_places(folder, {"P1", "P2", "P3", "P5"})
        pair, _ = gapped_places(temporary_folder(self), {"P1", "P5"})
        one, _ = gapped_places(temporary_folder(self), {"P1"})
        seen = {}

        route = travexor.Route(self.network)
        route.timeOfDay = datetime.datetime(2026, 7, 2, 8, 30)
        route.accumulateAttributes = ["Meters"]
        route.load(travexor.RouteInputDataType.STOPS, pair)
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        with result.searchCursor(travexor.RouteOutputDataType.ROUTES, ["total_minutes", "TOTAL_METERS_KILOMETERS"]) as rows:
            seen["route"] = list(rows)
        seen["time of day"] = route.timeOfDay
        seen["route messages"] = result.solverMessages()
        exported = os.path.join(folder, "out.gpkg")
        result.export(travexor.RouteOutputDataType.ROUTES, exported + "/Routes")
        seen["exported route"] = layer_rows(exported, "Routes")

        matrix = travexor.ODCostMatrix(self.network)
        matrix.defaultImpedanceCutoff = 6.75
        seen["cutoff"] = matrix.defaultImpedanceCutoff
        matrix.load(travexor.ODCostMatrixInputDataType.ORIGINS, places)
        matrix.load(travexor.ODCostMatrixInputDataType.DESTINATIONS, places)
        lines = matrix.solve()
        with lines.searchCursor(travexor.ODCostMatrixOutputDataType.LINES, ["ORIGINNAME", "destinationname", "TOTAL_TIME"]) as rows:
            seen["lines"] = sorted(rows)
        with lines.searchCursor(travexor.ODCostMatrixOutputDataType.LINES, ["originname", "DESTINATIONNAME"],
                                where_clause="total_time > 1.5 AND ORIGINNAME = 'P1'") as rows:
            seen["chosen lines"] = sorted(rows)

        area = travexor.ServiceArea(self.network)
        area.defaultImpedanceCutoffs = [1.5, 2.25]
        seen["breaks"] = area.defaultImpedanceCutoffs
        area.load(travexor.ServiceAreaInputDataType.FACILITIES, one)
        polygons = area.solve()
        with polygons.searchCursor(travexor.ServiceAreaOutputDataType.POLYGONS, ["FromBreak", "ToBreak"]) as rows:
            seen["polygons"] = sorted(rows)

        # The network built again from its definition and its settings, and exported.
        copy = os.path.join(folder, "copy.lms")
        shutil.copytree(os.path.dirname(os.path.dirname(self.network)), copy)
        rebuilt = travexor.NetworkDataset(os.path.join(copy, "main", "Streets_ND"))
        rebuilt.updateNetworkDefinition(rebuild=True)
        csv_folder = os.path.join(folder, "csv")
        rebuilt.export_csv_files(csv_folder)
        with open(os.path.join(csv_folder, "Edges.csv"), encoding="utf-8") as edges:
            seen["edges csv"] = edges.read()
        return seen

    def test_numbers_keep_their_period_and_names_their_case_in_a_german_or_turkish_locale(self):
        plain = self.walk()
        # What the C.UTF-8 locale of a script's host gives holds numbers with a period, as written and as expected.
        [(minutes, meters)] = plain["route"]
        self.assertAlmostEqual(minutes, known_costs("liechtenstein")[("Driving Time", "P1", "P5")], places=5)
        self.assertEqual(plain["cutoff"], 6.75)
        self.assertTrue(0 < len(plain["chosen lines"]) < len(plain["lines"]), plain["lines"])
        self.assertEqual(plain["breaks"], [1.5, 2.25])
        self.assertIn((1.5, 2.25), plain["polygons"])
        header, first = plain["edges csv"].splitlines()[:2]
        self.assertTrue(any("." in value and float(value) != int(float(value)) for value in first.split(",")[1:]
                            if value.replace(".", "").isdigit()), first)
        for name in ("de_DE", "tr_TR"):
            with self.subTest(locale=name):
                set_made_locale(self, name)
                self.assertEqual(locale.localeconv()["decimal_point"], ",")
                self.assertEqual(self.walk(), plain)
                self.doCleanups()


if __name__ == "__main__":
    unittest.main()
