"""Every script of examples/python, run as a reader would run it on the test data."""

import csv
import os
import subprocess
import sys
import unittest

from built_networks import built_network, gapped_places, known_costs, temporary_folder
from child_environment import python_environment

EXAMPLES = os.environ.get("TRAVEXOR_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples",
                                                             "python"))


class ExamplesTest(unittest.TestCase):
    def test_every_example_is_covered(self):
        scripts = sorted(name for name in os.listdir(EXAMPLES) if name.endswith(".py"))
        self.assertEqual(scripts, ["closest_facility.py", "last_mile_delivery.py", "location_allocation.py",
                                   "od_cost_matrix.py", "route.py", "service_area.py", "snap_to_roads.py",
                                   "vehicle_routing.py"])

    def run_example(self, name, *arguments):
        return subprocess.run([sys.executable, os.path.join(EXAMPLES, name), built_network("liechtenstein"),
                               *arguments], check=True, capture_output=True, text=True,
                              env=python_environment()).stdout.splitlines()

    def places(self, names):
        return gapped_places(temporary_folder(self), set(names))[0]

    def test_route_prints_the_known_cost(self):
        [line] = self.run_example("route.py", self.places({"P1", "P5"}))
        expected = known_costs("liechtenstein")[("Driving Time", "P1", "P5")]
        self.assertTrue(line.startswith(f"P1 - P5: {expected:.2f} minutes"), line)

    def test_closest_facility_prints_a_facility_for_each_incident(self):
        lines = self.run_example("closest_facility.py", self.places({"P1", "P2"}), self.places({"P3", "P4", "P6"}))
        self.assertEqual(len(lines), 2)
        self.assertTrue(all(line.startswith("incident ") for line in lines), lines)

    def test_service_area_prints_a_polygon_for_each_break(self):
        lines = self.run_example("service_area.py", self.places({"P1"}))
        self.assertEqual([line.split(":")[0] for line in lines],
                         ["facility 2, 2 to 5 minutes", "facility 2, 0 to 2 minutes"])

    def test_location_allocation_prints_the_chosen_facilities(self):
        lines = self.run_example("location_allocation.py", self.places({"P1", "P2", "P3"}),
                                 self.places({f"P{i}" for i in range(4, 20)}), "2")
        self.assertEqual(len(lines), 2)

    def run_fleet_example(self, name):
        """Two vans from P1 serve the places; every place is a depot too, so that P1 is one."""
        places = built_network("liechtenstein").replace("/main/Streets_ND", "/Places")
        return self.run_example(name, places, "P1", places, "2")

    def assert_each_place_visited_once(self, visits):
        names = [name for stops in visits for name in stops]
        self.assertGreater(len(names), 0)
        self.assertEqual(len(names), len(set(names)))
        self.assertTrue(all(name.startswith("P") for name in names), names)

    def test_snap_to_roads_writes_both_outputs(self):
        from test_snap_to_roads import longest_street, write_track
        folder = temporary_folder(self)
        track = os.path.join(folder, "track.gpkg")
        write_track(track, longest_street(built_network("liechtenstein")), 10, 5.0, seed=3)
        output = os.path.join(folder, "snapped.gpkg")
        lines = self.run_example("snap_to_roads.py", track + "/Track", output)
        self.assertEqual(lines, ["unsnapped points: none"])
        self.assertTrue(os.path.exists(output))

    def test_vehicle_routing_prints_the_visits_of_each_van(self):
        lines = self.run_fleet_example("vehicle_routing.py")
        self.assertEqual([line.split(":")[0] for line in lines], ["Van 1", "Van 2"])
        for line in lines:
            self.assertGreater(float(line.split(":")[1].split()[0]), 0, line)
        self.assert_each_place_visited_once([line.split(":")[2].split() for line in lines])

    def test_vehicle_routing_says_which_vans_serve_no_order(self):
        places = self.places({"P1", "P2"})
        lines = self.run_example("vehicle_routing.py", places, "P1", places, "3")
        self.assertEqual([line.split(":")[0] for line in lines], ["Van 1", "Van 2", "Van 3"])
        used = [line for line in lines if not line.endswith(": not used")]
        self.assertLess(len(used), 3, lines)
        # The vans that serve orders are printed as before, and serve both.
        self.assertEqual(sorted(name for line in used for name in line.split(":")[2].split()), ["P1", "P2"], lines)

    def test_fleet_examples_name_the_rows_that_fail_the_solve(self):
        places = self.places({"P1", "P2"})
        for name in ("vehicle_routing.py", "last_mile_delivery.py"):
            failed = subprocess.run([sys.executable, os.path.join(EXAMPLES, name), built_network("liechtenstein"),
                                     places, "Nowhere", places, "1"], capture_output=True, text=True,
                                    env=python_environment())
            self.assertEqual(failed.returncode, 1, name)
            self.assertEqual(failed.stderr.splitlines(),
                             ['Routes (Name = "Van 1") has a StartDepotName value for an unknown depot.',
                              'Routes (Name = "Van 1") has an EndDepotName value for an unknown depot.',
                              "Invalid input in the RZ classes."], name)

    def test_last_mile_delivery_prints_the_visits_of_each_van(self):
        lines = self.run_fleet_example("last_mile_delivery.py")
        self.assertTrue(all(line.startswith("Van ") for line in lines), lines)
        self.assert_each_place_visited_once([line.split(":")[1].split() for line in lines])

    def test_od_cost_matrix_writes_the_known_costs(self):
        network = built_network("liechtenstein")
        places = network.replace("/main/Streets_ND", "/Places")
        output = os.path.join(temporary_folder(self), "out.csv")
        subprocess.run([sys.executable, os.path.join(EXAMPLES, "od_cost_matrix.py"), network, places, places, output],
                       check=True, env=python_environment())
        with open(output, newline="") as file:
            rows = list(csv.reader(file))
        self.assertEqual(rows[0], ["OriginID", "DestinationID", "Total_Minutes"])
        costs = known_costs("liechtenstein")
        expected = {(o, d): c for (mode, o, d), c in costs.items() if mode == "Driving Time"}
        # The places are P1, P2, ... in the order of their rows, so the numbers name them.
        found = {(f"P{o}", f"P{d}"): float(c) for o, d, c in rows[1:]}
        self.assertEqual(set(found), set(expected))
        for pair, cost in expected.items():
            self.assertLessEqual(abs(found[pair] - cost), 1e-5 + 1e-5 * cost, pair)


if __name__ == "__main__":
    unittest.main()
