"""Routes and closest facilities through the package, against the known costs and with the script's own IDs."""

import datetime
import unittest

import travexor
from osgeo import ogr
from built_networks import built_network, gapped_places, known_costs, temporary_folder


def rows(result, output, fields):
    with result.searchCursor(output, fields) as cursor:
        return list(cursor)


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

    def test_refused_values_raise_errors_that_say_so(self):
        route = travexor.Route(self.network)
        for refused in (lambda: route.count(99), lambda: route.fieldNames(99),
                        lambda: setattr(route, "timeUnits", travexor.DistanceUnits.MILES)):
            # An earlier failure with a text of its own lends that text to none of them.
            with self.assertRaises(travexor.Error) as earlier:
                route.timeOfDay = [1, 2]
            self.assertEqual(str(earlier.exception), "A value must be None, a number, a text or a datetime.")
            with self.assertRaises(travexor.Error) as raised:
                refused()
            self.assertEqual(raised.exception.code & 0xFFFFFFFF, 0x80070057)
            self.assertEqual(str(raised.exception), "Invalid argument.")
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


if __name__ == "__main__":
    unittest.main()
