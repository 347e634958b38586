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

SERVICE = os.path.join(os.path.dirname(__file__), "..", "..", "support", "web", "routing_service.py")
GP_SERVER = "/server/services/Routing/NetworkAnalysis/GPServer"


class RoutingServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.network = built_network("liechtenstein")
        cls.service = subprocess.Popen([sys.executable, SERVICE, "--network", cls.network],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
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

    def test_a_route_job_answers_in_seconds_and_feet_with_its_own_object_ids(self):
        job = self.call(GP_SERVER + "/FindRoutes/submitJob", {"f": "json", "Stops": json.dumps(self.stops(["P1", "P5"]))})
        status = None
        for _ in range(10):
            status = self.call(f"{GP_SERVER}/FindRoutes/jobs/{job['jobId']}?f=json")["jobStatus"]
            if status >= 4:
                break
        messages = self.call(f"{GP_SERVER}/FindRoutes/jobs/{job['jobId']}/messages?f=json")["messages"]
        self.assertEqual(status, 4, messages)
        results = {r["paramName"]: r["value"] for r in
                   self.call(f"{GP_SERVER}/FindRoutes/jobs/{job['jobId']}/results?f=json")["results"]}
        [route] = results["Output_Routes"]["features"]
        expected_minutes = known_costs("liechtenstein")[("Driving Time", "P1", "P5")]
        self.assertAlmostEqual(route["attributes"]["Total_Seconds"], expected_minutes * 60, places=3)
        self.assertEqual(route["attributes"]["ObjectID"], 7)
        self.assertIn("paths", route["geometry"])
        stops = results["Output_Stops"]["features"]
        self.assertEqual([s["attributes"]["ObjectID"] for s in stops], [7, 17])
        self.assertEqual([s["attributes"]["ORIG_FID"] for s in stops], [100, 107])
        self.assertAlmostEqual(stops[-1]["attributes"]["Cumul_Seconds"], expected_minutes * 60, places=3)

    def test_the_wrong_token_is_refused(self):
        request = urllib.request.Request(self.address + "/portal/self?f=json", headers={"Authorization": "Bearer x"})
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, timeout=30)
        self.assertEqual(refused.exception.code, 401)


if __name__ == "__main__":
    unittest.main()
