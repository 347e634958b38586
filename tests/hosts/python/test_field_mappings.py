"""Loads whose field mappings say which field of the script's table fills which field of the class."""

import os
import unittest

import travexor
from osgeo import ogr
from built_networks import built_network, data_folder, temporary_folder

STOPS = travexor.RouteInputDataType.STOPS


def stops_table(folder, name_field, minutes_field, minutes=(2.0, 3.0)):
    """The places P1 and P5 as stops, their names in NAME_FIELD and the minutes spent at each in MINUTES_FIELD (none
    when it is None)."""
    source = ogr.Open(os.path.join(data_folder(), "streets", "liechtenstein.gpkg"))
    places = source.GetLayerByName("Places")
    path = os.path.join(folder, "stops.gpkg")
    target = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = target.CreateLayer("Stops", places.GetSpatialRef(), ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn(name_field, ogr.OFTString))
    if minutes_field:
        layer.CreateField(ogr.FieldDefn(minutes_field, ogr.OFTReal))
    chosen = [place for place in places if place.GetField("Name") in ("P1", "P5")]
    for place, spent in zip(chosen, minutes):
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField(name_field, place.GetField("Name"))
        if minutes_field:
            feature.SetField(minutes_field, spent)
        feature.SetGeometry(place.GetGeometryRef().Clone())
        layer.CreateFeature(feature)
    target = None
    return path + "/Stops"


class FieldMappingsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.network = built_network("liechtenstein")

    def solved(self, table, mappings=None):
        """(stop names, route total) of a route through the stops of TABLE."""
        route = travexor.Route(self.network)
        given = mappings(route.fieldMappings(STOPS, table)) if mappings else None
        route.load(STOPS, table, field_mappings=given)
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        with result.searchCursor(travexor.RouteOutputDataType.STOPS, ["Name"]) as cursor:
            stops = sorted(cursor)
        with result.searchCursor(travexor.RouteOutputDataType.ROUTES, ["Total_Minutes"]) as cursor:
            [(total,)] = cursor
        return stops, total

    def test_mapped_fields_and_defaults_load_as_the_class_s_own_names_do(self):
        folder = temporary_folder(self)
        own_stops, own_total = self.solved(stops_table(folder, "Name", "Attr_Minutes"))
        self.assertEqual(own_stops, [("P1",), ("P5",)])

        def renamed(mappings):
            mappings["name"].mappedFieldName = "StoreName"
            mappings["Attr_Minutes"].mappedFieldName = "Minutes"
            return mappings

        other = os.path.join(folder, "other")
        os.mkdir(other)
        table = stops_table(other, "StoreName", "Minutes")
        self.assertEqual(self.solved(table, renamed), (own_stops, own_total))
        # Without the mappings the fields that the class does not know by name take their defaults.
        unmapped_stops, unmapped_total = self.solved(table)
        self.assertEqual(unmapped_stops, [("Location 1",), ("Location 2",)])
        self.assertAlmostEqual(unmapped_total, own_total - 5.0, places=5)

        # A default fills the class field of every row when the table has no field for it.
        def defaulted(mappings):
            mappings["Name"].mappedFieldName = "StoreName"
            mappings["Attr_Minutes"].defaultValue = 4.0
            return mappings

        level = os.path.join(folder, "level")
        os.mkdir(level)
        fours = self.solved(stops_table(level, "Name", "Attr_Minutes", (4.0, 4.0)))
        bare = os.path.join(folder, "bare")
        os.mkdir(bare)
        self.assertEqual(self.solved(stops_table(bare, "StoreName", None), defaulted), fours)

    def test_a_mapping_reads_back_and_refuses_what_cannot_load(self):
        table = stops_table(temporary_folder(self), "StoreName", "Minutes")
        route = travexor.Route(self.network)
        mappings = route.fieldMappings(STOPS, table)
        # The class's fields, then the table's own, which a load with these mappings gives the class.
        self.assertEqual(list(mappings), route.fieldNames(STOPS) + ["StoreName", "Minutes"])
        self.assertIsNone(mappings["Name"].mappedFieldName)
        mappings["Name"].mappedFieldName = "StoreName"
        mappings["Attr_Minutes"].defaultValue = 1.5
        self.assertEqual((mappings["NAME"].fieldName, mappings["NAME"].mappedFieldName), ("Name", "StoreName"))
        self.assertEqual(mappings["Attr_Minutes"].defaultValue, 1.5)
        with self.assertRaisesRegex(KeyError, "Nameless"):
            mappings["Nameless"]

        # A field that the table does not fill reads the class's default, and keeps it once it is mapped: a
        # mapping made for it does not turn what the load gives in the blanks into null.
        fresh = route.fieldMappings(STOPS, table)
        self.assertEqual((fresh["Attr_Minutes"].mappedFieldName, fresh["Attr_Minutes"].defaultValue), (None, 0.0))
        self.assertEqual(fresh["LocationType"].defaultValue, 0)
        fresh["Attr_Minutes"].mappedFieldName = "Minutes"
        fresh["LocationType"].mappedFieldName = None
        self.assertEqual((fresh["Attr_Minutes"].defaultValue, fresh["LocationType"].defaultValue), (0.0, 0))
        self.assertIsNone(fresh["Name"].defaultValue)

        mappings["Attr_Minutes"].mappedFieldName = "Minuten"
        with self.assertRaisesRegex(travexor.Error, '"Attr_Minutes" is mapped to "Minuten".*' + table):
            route.load(STOPS, table, field_mappings=mappings)
        self.assertEqual(route.count(STOPS), 0)
        mappings["Attr_Minutes"].mappedFieldName = None
        # A default that the field cannot hold is refused, not loaded as 0; a number in a text is a number.
        mappings["Attr_Minutes"].defaultValue = "five"
        with self.assertRaisesRegex(travexor.Error, 'Attr_Minutes the default value "five"'):
            route.load(STOPS, table, field_mappings=mappings)
        self.assertEqual(route.count(STOPS), 0)
        mappings["Attr_Minutes"].defaultValue = "1.5"
        route.load(STOPS, table, field_mappings=mappings)
        self.assertEqual(route.count(STOPS), 2)
        with route.solve().searchCursor(travexor.RouteOutputDataType.STOPS, ["AdditionalTime"]) as cursor:
            self.assertEqual(list(cursor), [(1.5,), (1.5,)])
        # Refused, they leave the rows of earlier loads where they are, also where the load would have replaced them.
        for field, default in (("Attr_Minutes", "five"), ("CurbApproach", 7)):
            refused = route.fieldMappings(STOPS, table)
            refused[field].defaultValue = default
            with self.subTest(field=field):
                with self.assertRaisesRegex(travexor.Error, f'{field} the default value "{default}"'):
                    route.load(STOPS, table, append=False, field_mappings=refused)
                self.assertEqual(route.count(STOPS), 2)

        # Mappings of one class would fill another with none of their fields: of this analysis or of another that
        # numbers its classes alike.
        closest = travexor.ClosestFacility(self.network)
        for solver, other in (
            (route, travexor.RouteInputDataType.POINT_BARRIERS),
            (closest, travexor.ClosestFacilityInputDataType.FACILITIES),
        ):
            with self.subTest(other=other):
                with self.assertRaisesRegex(travexor.Error, "made for another input type"):
                    solver.load(other, table, field_mappings=mappings)
                self.assertEqual(solver.count(other), 0)

    def test_the_table_s_own_fields_travel_with_the_rows_that_its_mappings_load(self):
        folder = temporary_folder(self)
        table = stops_table(folder, "Name", "Minutes")
        outputs = travexor.RouteOutputDataType
        plain = travexor.Route(self.network)
        plain.load(STOPS, table)
        plain.load(STOPS, table, use_location_fields=True)
        self.assertNotIn("Minutes", plain.solve().fieldNames(outputs.STOPS))

        route = travexor.Route(self.network)
        mappings = route.fieldMappings(STOPS, table)
        self.assertEqual(mappings["minutes"].mappedFieldName, "Minutes")
        self.assertNotIn("Minutes", route.fieldNames(STOPS))
        route.load(STOPS, table, field_mappings=mappings)
        self.assertIn("Minutes", route.fieldNames(STOPS))
        route.load(STOPS, table, field_mappings=mappings)
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        with result.searchCursor(outputs.STOPS, ["Name", "Minutes"]) as cursor:
            self.assertEqual(sorted(cursor), [("P1", 2.0), ("P1", 2.0), ("P5", 3.0), ("P5", 3.0)])
        exported = os.path.join(folder, "out.gpkg")
        ogr.GetDriverByName("GPKG").CreateDataSource(exported)
        result.export(outputs.STOPS, exported + "/Stops")
        stops = ogr.Open(exported)
        self.assertEqual(sorted(f.GetField("Minutes") for f in stops.GetLayerByName("Stops")), [2.0, 2.0, 3.0, 3.0])

        unmapped = travexor.Route(self.network)
        mappings = unmapped.fieldMappings(STOPS, table)
        mappings["Minutes"].mappedFieldName = None
        unmapped.load(STOPS, table, field_mappings=mappings)
        self.assertNotIn("Minutes", unmapped.fieldNames(STOPS))


if __name__ == "__main__":
    unittest.main()
