"""Every script of examples/python, run as a reader would run it on the test data."""

import csv
import os
import subprocess
import sys
import unittest

from built_networks import built_network, known_costs, temporary_folder

EXAMPLES = os.environ.get("TRAVEXOR_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples",
                                                             "python"))


class ExamplesTest(unittest.TestCase):
    def test_every_example_is_covered(self):
        scripts = sorted(name for name in os.listdir(EXAMPLES) if name.endswith(".py"))
        self.assertEqual(scripts, ["od_cost_matrix.py"])

    def test_od_cost_matrix_writes_the_known_costs(self):
        network = built_network("liechtenstein")
        places = network.replace("/main/Streets_ND", "/Places")
        output = os.path.join(temporary_folder(self), "out.csv")
        subprocess.run([sys.executable, os.path.join(EXAMPLES, "od_cost_matrix.py"), network, places, places, output],
                       check=True)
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
