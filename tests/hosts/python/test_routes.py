"""Routes and closest facilities through the package, against the known costs and with the script's own IDs."""

import unittest

import travexor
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


if __name__ == "__main__":
    unittest.main()
