"""Each kind of analysis gives the same rows through the package as through the command line's make-layer,
AddLocations, Solve and export on the same inputs, whose IDs have gaps."""

import csv
import datetime
import io
import os
import subprocess
import unittest
from dataclasses import dataclass, field

from osgeo import ogr

import travexor
from built_networks import built_network, gapped_places, temporary_folder

NAMES = {f"P{i}" for i in (1, 5, 7, 12, 20)}
OTHER_NAMES = {f"P{i}" for i in (3, 9, 15)}
ORDER_NAMES = {f"P{i}" for i in range(2, 14)}


def vans(folder):
    """Two vans that start and end at the depot P1, in a table without shapes."""
    path = os.path.join(folder, "vans.gpkg")
    target = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = target.CreateLayer("Vans", None, ogr.wkbNone)
    for name in ("Name", "StartDepotName", "EndDepotName"):
        layer.CreateField(ogr.FieldDefn(name, ogr.OFTString))
    ids = {}
    for i, van in enumerate(("Van 1", "Van 2")):
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetFID(5 * i + 4)
        for name, value in (("Name", van), ("StartDepotName", "P1"), ("EndDepotName", "P1")):
            feature.SetField(name, value)
        layer.CreateFeature(feature)
        ids[5 * i + 4] = van
    target = None
    return path + "/Vans", ids


@dataclass
class Kind:
    """One output of one kind of analysis: its solver in the package, its layer on the command line, and the
    output compared.

    `inputs` pairs each of the package's input types with the command line's sublayer and with what both load:
    a set of place names or a function that writes a table into a folder. `references` pairs the command line's
    fields that hold a sublayer's ObjectID with the package's fields that hold the input's own ID and with the
    sublayer they point into; rows are matched on these names and on their own names. `costs` names the
    package's fields of costs with the command line's fields of the same costs and the factor from the one to
    the other: each is compared, whatever the other fields the two have in common."""
    name: str
    solver: type
    make_layer: list
    inputs: list
    output: object
    sublayer: str
    references: dict = field(default_factory=dict)
    costs: dict = field(default_factory=dict)
    settings: dict = field(default_factory=dict)


def fleet(name, solver, make_layer, inputs, outputs, settings):
    """The orders and the routes of one kind of fleet analysis: one depot, two vans and a dozen orders."""
    loaded = [(inputs.DEPOTS, "Depots", {"P1"}), (inputs.ROUTES, "Routes", vans),
              (inputs.ORDERS, "Orders", ORDER_NAMES)]
    return [Kind(f"{name} orders", solver, make_layer, loaded, outputs.ORDERS, "Orders", {},
                 {"Sequence": ("Sequence", 1), "ArriveTime": ("ArriveTime", 1)}, settings),
            Kind(f"{name} routes", solver, make_layer, loaded, outputs.ROUTES, "Routes", {},
                 {"TotalTime": ("TotalTime", 1), "TotalDistance": ("TotalDistance", 1)}, settings)]


CF_IN, CF_OUT = travexor.ClosestFacilityInputDataType, travexor.ClosestFacilityOutputDataType
LA_IN, LA_OUT = travexor.LocationAllocationInputDataType, travexor.LocationAllocationOutputDataType
VRP_IN, VRP_OUT = travexor.VehicleRoutingProblemInputDataType, travexor.VehicleRoutingProblemOutputDataType
LMD_IN, LMD_OUT = travexor.LastMileDeliveryInputDataType, travexor.LastMileDeliveryOutputDataType
MINUTES_AND_KILOMETERS = {"Total_Minutes": ("Total_Minutes", 1), "Total_Kilometers": ("Total_Meters", 1000)}
TWO_BREAKS = {"defaultImpedanceCutoffs": [2.0, 5.0]}
ONE_FACILITY = {"facilityCount": 1}
FLEET_DAY = ["default_date=2026-06-01", "distance_units=Kilometers"]
# The package leaves the day's start and length unset; the tool has its defaults, given here to both.
LAST_MILE_DAY = ["earliest_route_start_date=2026-06-01", "earliest_route_start_time=8:00:00 AM",
                 "max_route_total_time=480", "distance_units=Kilometers"]
LAST_MILE_SETTINGS = {"earliestRouteStartDate": datetime.datetime(2026, 6, 1),
                      "earliestRouteStartTime": datetime.datetime(1899, 12, 30, 8, 0), "maxRouteTotalTime": 480.0,
                      "distanceUnits": travexor.DistanceUnits.KILOMETERS}
FLEET_SETTINGS = {"defaultDate": datetime.datetime(2026, 6, 1), "distanceUnits": travexor.DistanceUnits.KILOMETERS}

KINDS = [
    Kind("route", travexor.Route, ["MakeRouteAnalysisLayer"],
         [(travexor.RouteInputDataType.STOPS, "Stops", NAMES)],
         travexor.RouteOutputDataType.ROUTES, "Routes",
         {"FirstStopID": ("FirstStopOID", "Stops"), "LastStopID": ("LastStopOID", "Stops")}, MINUTES_AND_KILOMETERS),
    Kind("OD cost matrix", travexor.ODCostMatrix,
         ["MakeODCostMatrixAnalysisLayer", "line_shape=NO_LINES", "accumulate_attributes=Meters"],
         [(travexor.ODCostMatrixInputDataType.ORIGINS, "Origins", NAMES),
          (travexor.ODCostMatrixInputDataType.DESTINATIONS, "Destinations", OTHER_NAMES)],
         travexor.ODCostMatrixOutputDataType.LINES, "Lines",
         {"OriginID": ("OriginOID", "Origins"), "DestinationID": ("DestinationOID", "Destinations")},
         {"Total_Time": ("Total_Minutes", 1), "Total_Distance": ("Total_Meters", 1000)},
         {"timeUnits": travexor.TimeUnits.MINUTES, "distanceUnits": travexor.DistanceUnits.KILOMETERS}),
    Kind("closest facility", travexor.ClosestFacility,
         ["MakeClosestFacilityAnalysisLayer", "number_of_facilities_to_find=2"],
         [(CF_IN.INCIDENTS, "Incidents", NAMES), (CF_IN.FACILITIES, "Facilities", OTHER_NAMES)],
         CF_OUT.ROUTES, "Routes",
         {"FacilityID": ("FacilityOID", "Facilities"), "IncidentID": ("IncidentOID", "Incidents")},
         MINUTES_AND_KILOMETERS, {"defaultTargetFacilityCount": 2}),
    Kind("service area", travexor.ServiceArea, ["MakeServiceAreaAnalysisLayer", "cutoffs=2;5"],
         [(travexor.ServiceAreaInputDataType.FACILITIES, "Facilities", NAMES)],
         travexor.ServiceAreaOutputDataType.POLYGONS, "Polygons",
         {"FacilityID": ("FacilityOID", "Facilities")}, {"FromBreak": ("FromBreak", 1), "ToBreak": ("ToBreak", 1)},
         TWO_BREAKS),
    # The package's lines give the distance without being asked to accumulate it.
    Kind("location-allocation lines", travexor.LocationAllocation,
         ["MakeLocationAllocationAnalysisLayer", "number_of_facilities_to_find=1", "accumulate_attributes=Meters"],
         [(LA_IN.FACILITIES, "Facilities", OTHER_NAMES), (LA_IN.DEMAND_POINTS, "Demand Points", NAMES)],
         LA_OUT.LINES, "Lines",
         {"FacilityID": ("FacilityOID", "Facilities"), "DemandID": ("DemandOID", "Demand Points")},
         {**MINUTES_AND_KILOMETERS, "TotalWeighted_Minutes": ("TotalWeighted_Minutes", 1)}, ONE_FACILITY),
    Kind("location-allocation facilities", travexor.LocationAllocation,
         ["MakeLocationAllocationAnalysisLayer", "number_of_facilities_to_find=1"],
         [(LA_IN.FACILITIES, "Facilities", OTHER_NAMES), (LA_IN.DEMAND_POINTS, "Demand Points", NAMES)],
         LA_OUT.FACILITIES, "Facilities", {"ObjectID": ("FacilityOID", "Facilities")},
         {"FacilityType": ("FacilityType", 1), "DemandCount": ("DemandCount", 1),
          "Total_Minutes": ("Total_Minutes", 1)},
         ONE_FACILITY),
    *fleet("vehicle routing", travexor.VehicleRoutingProblem, ["MakeVehicleRoutingProblemAnalysisLayer", *FLEET_DAY],
            VRP_IN, VRP_OUT, FLEET_SETTINGS),
    *fleet("last mile", travexor.LastMileDelivery, ["MakeLastMileDeliveryAnalysisLayer", *LAST_MILE_DAY],
            LMD_IN, LMD_OUT, LAST_MILE_SETTINGS),
]


def relative_close(a, b):
    return a == b or abs(a - b) <= 1e-9 * max(abs(a), abs(b))


class SameAsCommandLineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.network = built_network("liechtenstein")

    def command_line(self, project, *arguments):
        ran = subprocess.run([os.environ["TRAVEXOR_CLI"], *arguments], cwd=project, capture_output=True, text=True)
        self.assertEqual(ran.returncode, 0, f"{arguments}: {ran.stderr}")
        return ran.stdout

    def exported(self, project, sublayer):
        """The rows of the layer's SUBLAYER as the command line exports them, each a dict of texts."""
        return list(csv.DictReader(io.StringIO(self.command_line(project, "export", sublayer))))

    def solve_on_command_line(self, kind, tables):
        project = temporary_folder(self)
        self.command_line(project, kind.make_layer[0], self.network, "layer_name=Layer", *kind.make_layer[1:])
        for (_, sublayer, _), (table, _) in zip(kind.inputs, tables):
            self.command_line(project, "AddLocations", "in_network_analysis_layer=Layer", f"sub_layer={sublayer}",
                              f"in_table={table}")
        self.command_line(project, "Solve", "Layer")
        names = {sublayer: {row["ObjectID"]: row["Name"] for row in self.exported(project, f"Layer/{sublayer}")}
                 for _, sublayer, _ in kind.inputs}
        return self.exported(project, f"Layer/{kind.sublayer}"), names

    def solve_in_package(self, kind, tables):
        solver = kind.solver(self.network)
        for setting, value in kind.settings.items():
            setattr(solver, setting, value)
        for (input_type, _, _), (table, _) in zip(kind.inputs, tables):
            solver.load(input_type, table)
        result = solver.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        return result

    def assert_same_rows(self, kind):
        tables = [source(temporary_folder(self)) if callable(source) else gapped_places(temporary_folder(self), source)
                  for _, _, source in kind.inputs]
        ids = {sublayer: table_ids for (_, sublayer, _), (_, table_ids) in zip(kind.inputs, tables)}
        cli_rows, cli_names = self.solve_on_command_line(kind, tables)
        result = self.solve_in_package(kind, tables)

        self.assertGreater(len(cli_rows), 0)
        fields = result.fieldNames(kind.output)
        for cost in kind.costs:
            self.assertIn(cost, fields)
        skipped = ("ObjectID", *kind.references)
        same = {name: (name, 1) for name in fields if name in cli_rows[0] and name not in skipped}
        same.update(kind.costs)
        common = list(same)
        package_references = [oid for oid, _ in kind.references.values()]
        with result.searchCursor(kind.output, common + package_references) as cursor:
            package_rows = list(cursor)
        self.assertEqual(result.count(kind.output), len(package_rows))
        self.assertEqual(len(package_rows), len(cli_rows))

        named = "Name" in common

        def key(mapped, name):
            return (*mapped, name) if named else tuple(mapped)

        # The rows of both, with their references as the names of the places they point to.
        package = {}
        for values in package_rows:
            mapped = [ids[sublayer][oid] for oid, (_, sublayer) in zip(values[len(common):],
                                                                       kind.references.values())]
            package[key(mapped, values[common.index("Name")] if named else None)] = values[:len(common)]
        cli = {}
        for row in cli_rows:
            mapped = [cli_names[sublayer][row[name]] for name, (_, sublayer) in kind.references.items()]
            cli[key(mapped, row.get("Name"))] = row
        self.assertEqual(len(package), len(package_rows), "rows the comparison cannot tell apart")
        self.assertEqual(set(package), set(cli))

        # The package's export holds the same rows under the same input IDs as its cursor.
        database = os.path.join(temporary_folder(self), "out.gpkg")
        result.export(kind.output, database + "/Out")
        source = ogr.Open(database)
        looked_up = [*package_references, "Name"] if named else package_references
        written = sorted(tuple(feature.GetField(name) for name in looked_up)
                         for feature in source.GetLayerByName("Out"))
        read = sorted((*values[len(common):], values[common.index("Name")]) if named else tuple(values[len(common):])
                      for values in package_rows)
        self.assertEqual(written, read)

        for ends, values in package.items():
            for name, value in zip(common, values):
                cli_name, factor = same[name]
                text = cli[ends][cli_name]
                where = f"{kind.name} {ends} {name}"
                if value is None:
                    self.assertEqual(text, "", where)
                elif isinstance(value, datetime.datetime):
                    self.assertEqual(value.isoformat(timespec="milliseconds"), text, where)
                elif isinstance(value, (int, float)) and not isinstance(value, bool):
                    self.assertNotEqual(text, "", where)
                    self.assertTrue(relative_close(float(value) * factor, float(text)), f"{where}: {value} != {text}")
                else:
                    self.assertEqual(str(value), text, where)

    def test_route_edges_are_those_that_the_command_line_copies_from_its_traversal(self):
        table, _ = gapped_places(temporary_folder(self), {"P1", "P5", "P12"})
        project = temporary_folder(self)
        self.command_line(project, "MakeRouteAnalysisLayer", self.network, "layer_name=Layer")
        self.command_line(project, "AddLocations", "in_network_analysis_layer=Layer", "sub_layer=Stops",
                          f"in_table={table}")
        self.command_line(project, "Solve", "Layer")
        copies = os.path.join(temporary_folder(self), "traversed.gpkg")
        created = ogr.GetDriverByName("GPKG").CreateDataSource(copies)
        created = None
        self.command_line(project, "CopyTraversedSourceFeatures", "input_network_analysis_layer=Layer",
                          f"output_location={copies}")
        time = travexor.NetworkDataset(self.network).default_travel_mode.time_attribute_name
        traversed = ogr.Open(copies)
        copied = [(feature.GetField("SourceName"), feature.GetField("Attr_" + time),
                   feature.GetField("Cumul_" + time))
                  for feature in traversed.GetLayerByName("Edges")]

        route = travexor.Route(self.network)
        route.returnRouteJunctions = False
        route.load(travexor.RouteInputDataType.STOPS, table)
        result = route.solve()
        self.assertTrue(result.solveSucceeded, result.solverMessages())
        edges = travexor.RouteOutputDataType.ROUTE_EDGES
        with result.searchCursor(edges, ["SourceName", "Attr_Minutes", "Cumul_Minutes"]) as cursor:
            package = list(cursor)
        self.assertGreater(len(copied), 10)
        self.assertEqual(result.count(edges), len(copied))
        self.assertEqual([name for name, _, _ in package], [name for name, _, _ in copied])
        for (_, cost, total), (_, copied_cost, copied_total) in zip(package, copied):
            self.assertTrue(relative_close(cost, copied_cost), (cost, copied_cost))
            self.assertTrue(relative_close(total, copied_total), (total, copied_total))
        names = result.fieldNames(edges)
        self.assertIn("RouteEdgeID", names)
        self.assertNotIn("EID", names)
        self.assertNotIn("SourceID", names)

        # The junctions and turns are there; the junctions, not asked for, export as an output of no fields.
        self.assertGreater(len(result.fieldNames(travexor.RouteOutputDataType.ROUTE_TURNS)), 0)
        self.assertEqual(result.count(travexor.RouteOutputDataType.ROUTE_JUNCTIONS), 0)
        database = os.path.join(temporary_folder(self), "out.gpkg")
        result.export(travexor.RouteOutputDataType.ROUTE_JUNCTIONS, database + "/Junctions")
        result.export(edges, database + "/Edges")
        exported = ogr.Open(database)
        junctions = exported.GetLayerByName("Junctions")
        self.assertEqual((junctions.GetFeatureCount(), junctions.GetLayerDefn().GetFieldCount()), (0, 0))
        self.assertEqual(junctions.GetGeomType(), ogr.wkbPoint)
        self.assertEqual(exported.GetLayerByName("Edges").GetFeatureCount(), len(copied))

    def test_each_kind_gives_the_rows_of_the_command_line(self):
        for kind in KINDS:
            with self.subTest(kind.name):
                self.assert_same_rows(kind)


if __name__ == "__main__":
    unittest.main()
