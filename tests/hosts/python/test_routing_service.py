"""The test routing service really solves: a route job on it costs what the package finds, in seconds and feet."""

import json
import os
import subprocess
import sys
import unittest
import urllib.parse
import urllib.request

from osgeo import ogr

from built_networks import built_network, data_folder, known_costs
from child_environment import python_environment

SERVICE = os.path.join(os.path.dirname(__file__), "..", "..", "support", "web", "routing_service.py")
GP_SERVER = "/server/services/Routing/NetworkAnalysis/GPServer"


class RoutingServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.network = built_network("liechtenstein")
        cls.service = subprocess.Popen([sys.executable, SERVICE, "--network", cls.network],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                       env=python_environment())
        cls.address = "http://127.0.0.1:" + cls.service.stdout.readline().split()[1]

    @classmethod
    def tearDownClass(cls):
        cls.service.stdin.close()
        cls.service.wait(timeout=30)

    def call(self, path, form=None):
        data = urllib.parse.urlencode(form).encode() if form is not None else None
        request = urllib.request.Request(self.address + path, data=data,
                                         headers={"Authorization": "Bearer test-token"})
        with urllib.request.urlopen(request, timeout=120) as answer:
            return json.load(answer)

    def stops(self, names):
        source = ogr.Open(os.path.join(data_folder(), "streets", "liechtenstein.gpkg"))
        points = {p.GetField("Name"): p.GetGeometryRef().GetPoint_2D() for p in source.GetLayerByName("Places")}
        return {"geometryType": "Point",
                "fields": [{"name": "ObjectID", "type": "OID"}, {"name": "Name", "type": "String"}],
                "features": [{"attributes": {"ObjectID": 100 + 7 * i, "Name": name},
                              "geometry": {"x": points[name][0], "y": points[name][1]}}
                             for i, name in enumerate(names)]}

    def run_job(self, task, inputs):
        """The job's outputs by name, once it has succeeded."""
        # Texts go as they are, everything else as JSON, as the client sends them.
        form = {k: v if isinstance(v, str) else json.dumps(v) for k, v in inputs.items()}
        job = self.call(f"{GP_SERVER}/{task}/submitJob", {"f": "json", **form})
        status = None
        for _ in range(10):
            status = self.call(f"{GP_SERVER}/{task}/jobs/{job['jobId']}?f=json")["jobStatus"]
            if status >= 4:
                break
        messages = self.call(f"{GP_SERVER}/{task}/jobs/{job['jobId']}/messages?f=json")["messages"]
        self.assertEqual(status, 4, messages)
        return {r["paramName"]: r["value"] for r in
                self.call(f"{GP_SERVER}/{task}/jobs/{job['jobId']}/results?f=json")["results"]}

    def test_a_route_job_answers_in_minutes_with_its_own_object_ids(self):
        results = self.run_job("FindRoutes", {"Stops": self.stops(["P1", "P5"])})
        [route] = results["Output_Routes"]["features"]
        expected_minutes = known_costs("liechtenstein")[("Driving Time", "P1", "P5")]
        self.assertAlmostEqual(route["attributes"]["Total_Minutes"], expected_minutes, places=5)
        self.assertEqual(route["attributes"]["ObjectID"], 7)
        self.assertIn("paths", route["geometry"])
        stops = results["Output_Stops"]["features"]
        self.assertEqual([s["attributes"]["ObjectID"] for s in stops], [7, 17])
        self.assertEqual([s["attributes"]["ORIG_FID"] for s in stops], [100, 107])
        self.assertAlmostEqual(stops[-1]["attributes"]["Cumul_Minutes"], expected_minutes, places=5)

    def test_a_closest_facility_job_finds_the_cheapest_known_facility(self):
        costs = known_costs("liechtenstein")
        candidates = [f"P{i}" for i in range(2, 9)]
        facilities = self.stops(candidates)
        results = self.run_job("FindClosestFacilities", {"Incidents": self.stops(["P1"]), "Facilities": facilities})
        [route] = results["Output_Routes"]["features"]
        # Travel is from the facility, as the package's default is.
        reached = [(costs[("Driving Time", name, "P1")], name) for name in candidates
                   if ("Driving Time", name, "P1") in costs]
        best_cost, best_name = min(reached)
        by_id = {f["attributes"]["ObjectID"]: f["attributes"]["Name"] for f in facilities["features"]}
        self.assertEqual(by_id[route["attributes"]["FacilityOID"]], best_name)
        self.assertAlmostEqual(route["attributes"]["Total_Minutes"], best_cost, places=5)

    def test_a_cost_matrix_job_gives_every_known_cost(self):
        costs = known_costs("liechtenstein")
        origins, destinations = self.stops(["P1", "P2"]), self.stops(["P3", "P4", "P5"])
        results = self.run_job("GenerateOriginDestinationCostMatrix",
                               {"Origins": origins, "Destinations": destinations})
        names = {}
        for record_set, role in ((origins, "o"), (destinations, "d")):
            names.update({(role, f["attributes"]["ObjectID"]): f["attributes"]["Name"] for f in record_set["features"]})
        found = {(names[("o", f["attributes"]["OriginOID"])], names[("d", f["attributes"]["DestinationOID"])]):
                 f["attributes"]["Total_Time"] for f in results["Output_Origin_Destination_Lines"]["features"]}
        expected = {(o, d): costs[("Driving Time", o, d)] for o in ("P1", "P2") for d in ("P3", "P4", "P5")
                    if ("Driving Time", o, d) in costs}
        self.assertEqual(found.keys(), expected.keys())
        for pair, minutes in expected.items():
            self.assertAlmostEqual(found[pair], minutes, places=5, msg=pair)

    def test_location_allocation_and_service_area_jobs_keep_the_input_ids(self):
        facilities = self.stops(["P1", "P2", "P3"])
        ids = [f["attributes"]["ObjectID"] for f in facilities["features"]]
        allocated = self.run_job("SolveLocationAllocation", {"Facilities": facilities,
                                                             "Demand_Points": self.stops([f"P{i}" for i in range(4, 20)])})
        chosen = [f["attributes"] for f in allocated["Output_Facilities"]["features"]
                  if f["attributes"]["FacilityType"] == 3]
        self.assertEqual(len(chosen), 1)
        self.assertIn(chosen[0]["FacilityOID"], ids)
        areas = self.run_job("GenerateServiceAreas", {"Facilities": facilities, "Break_Values": "2 4"})
        polygons = sorted((f["attributes"]["FacilityOID"], f["attributes"]["FromBreak"], f["attributes"]["ToBreak"])
                          for f in areas["Output_Service_Areas"]["features"])
        self.assertEqual(polygons, [(i, low, high) for i in ids for low, high in ((0, 2), (2, 4))])

    def test_the_wrong_token_is_refused(self):
        request = urllib.request.Request(self.address + "/portal/self?f=json", headers={"Authorization": "Bearer x"})
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, timeout=30)
        self.assertEqual(refused.exception.code, 401)


if __name__ == "__main__":
    unittest.main()
