"""travexor-server as an ordinary HTTP client sees it: the service's resources, error bodies, its log, its workers."""

import concurrent.futures
import http.client
import http.server
import json
import math
import re
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

import child_environment  # takes the variables of this process out of its children's, before any is started
import travexor
from edge_dijkstra import EdgeSearch

SERVICE = "/rest/services/town/RZServer"
SOAP_SERVICE = "/services/town/RZServer"
# Two places in the west and the east of the example town, in its coordinates (UTM zone 32 north).
WEST_AND_EAST = [(536100, 5220100), (537800, 5221200)]
TOKEN = "analyst-token-5f1c"


def run(*arguments, folder):
    subprocess.run([os.environ["TRAVEXOR_CLI"], *arguments], check=True, capture_output=True, cwd=folder)


# The analysis layers of the example project, by kind, as the service lists them.
LAYERS = {"routeLayers": "Route", "serviceAreaLayers": "ServiceArea", "closestFacilityLayers": "ClosestFacility",
          "odCostMatrixLayers": "ODCostMatrix"}
# A place in the middle of the town, beside the two of WEST_AND_EAST.
MIDDLE = (537000, 5220500)


def make_town_project(folder):
    """A project "town" whose map holds a layer of each kind on the example town's network."""
    project = os.path.join(folder, "town")
    os.mkdir(project)
    shutil.copytree(os.environ["TRAVEXOR_TOWN"], os.path.join(project, "town.lms"))
    shutil.copy(os.environ["TRAVEXOR_TOWN_TEMPLATE"], project)
    run("CreateNetworkDatasetFromTemplate", "town.xml", "town.lms/main", folder=project)
    run("BuildNetwork", "town.lms/main/Streets_ND", folder=project)
    run("MakeRouteAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=Route", folder=project)
    run("MakeServiceAreaAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=ServiceArea", folder=project)
    run("MakeClosestFacilityAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=ClosestFacility", folder=project)
    run("MakeODCostMatrixAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=ODCostMatrix", folder=project)
    run("MakeNetworkDatasetLayer", "town.lms/main/Streets_ND", "Streets", folder=project)
    return project


def add_places(project, layer, sub_layer, places):
    """Loads places given in the town's coordinates into a class of a layer through the command line."""
    table = f"{layer}-{sub_layer}.csv"
    with open(os.path.join(project, table), "w") as file:
        file.write("x,y\n" + "".join(f"{x},{y}\n" for x, y in places))
    run("AddLocations", layer, sub_layer, table + "?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632",
        folder=project)


def exported_rows(project, sub_layer):
    """The rows of a solved layer's class as the command line exports them, each a dictionary of texts."""
    lines = subprocess.run([os.environ["TRAVEXOR_CLI"], "export", sub_layer], check=True, cwd=project,
                           capture_output=True, text=True).stdout.splitlines()
    header = lines[0].split(",")
    return [dict(zip(header, line.split(","))) for line in lines[1:] if line.count(",") == len(header) - 1]


def within(point, rings):
    """Whether the point lies inside the rings, by the even-odd rule, so that a hole leaves it out."""
    x, y = point
    inside = False
    for ring in rings:
        for (x0, y0, *_), (x1, y1, *_) in zip(ring, ring[1:] + ring[:1]):
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                inside = not inside
    return inside


def network_place(feature):
    """Where a located place of an answer lies on the network, as the search of our own takes it."""
    return feature["attributes"]["SourceOID"], feature["attributes"]["PosAlong"]


def ring_area(ring):
    return abs(sum(x0 * y1 - x1 * y0 for (x0, y0, *_), (x1, y1, *_) in zip(ring, ring[1:] + ring[:1]))) / 2


def decode_compressed_geometry(text):
    """The XY vertices of a compressed geometry: its scale, then the steps of x and y from the vertex before."""
    tokens = [int(token, 32) for token in re.findall(r"[+-][0-9a-v]+", text.split("|")[0])]
    if tokens[0] == 0:
        tokens = tokens[3:]
    scale, steps = tokens[0], tokens[1:]
    x = y = 0
    vertices = []
    for dx, dy in zip(steps[0::2], steps[1::2]):
        x, y = x + dx, y + dy
        vertices.append((x / scale, y / scale))
    return vertices


XSI_TYPE = "{http://www.w3.org/2001/XMLSchema-instance}type"


def soap_places(namespace, name, places):
    """An input location set of the server's SOAP form: one property set of X and Y for each place."""
    from lxml import etree
    element = etree.Element(f"{{{namespace}}}{name}", {XSI_TYPE: "typens:RZServerPropertySets"},
                            nsmap={"typens": namespace, "xs": "http://www.w3.org/2001/XMLSchema"})
    sets = etree.SubElement(element, f"{{{namespace}}}PropertySets", {XSI_TYPE: "typens:ArrayOfPropertySet"})
    for x, y in places:
        place = etree.SubElement(sets, f"{{{namespace}}}PropertySet", {XSI_TYPE: "typens:PropertySet"})
        for key, value in (("X", x), ("Y", y)):
            item = etree.SubElement(place, f"{{{namespace}}}Property")
            etree.SubElement(item, f"{{{namespace}}}Key").text = key
            etree.SubElement(item, f"{{{namespace}}}Value", {XSI_TYPE: "xs:double"}).text = str(value)
    return element


def soap_solve(service, layer, inputs, settings=None, **switches):
    """The members of the Result of a SOAP Solve on a layer, with the layer's own parameters as GetSolverParameters
    gives them, these inputs (class name to places) and these settings (element name to text) over them."""
    from lxml import etree
    parameters = service.GetSolverParameters(RZLayerName=layer)
    namespace = etree.QName(parameters._value_1[0]).namespace
    members = []
    for member in parameters._value_1:
        name = etree.QName(member).localname
        if name in inputs:
            continue
        if settings and name in settings:
            member.text = settings[name]
        members.append(member)
    members += [soap_places(namespace, name, places) for name, places in inputs.items()]
    kind = "RZServer" + {"ClosestFacility": "ClosestFacility", "ODCostMatrix": "ODCostMatrix",
                          "ServiceArea": "ServiceArea"}.get(layer, "Route") + "Params"
    answer = service.Solve(SolverParams={"_value_1": members, "_attr_1": {XSI_TYPE: "typens:" + kind}}, **switches)
    return answer, {etree.QName(member).localname: member for member in answer.Result._value_1}


def record_rows(record_set):
    """The rows of a record set in the server's XML form, each a dictionary from field name to the value's text; a
    geometry gives its coordinates as JSON."""
    from lxml import etree
    local = lambda element: etree.QName(element).localname
    fields = [next(child.text for child in field if local(child) == "Name")
              for part in record_set if local(part) == "Fields" for field in part]
    rows = []
    for part in record_set:
        if local(part) != "Records":
            continue
        for record in part:
            values = []
            for value in record:
                coordinates = [child for child in value if local(child) == "Coordinates"]
                values.append(json.loads(coordinates[0].text) if coordinates else value.text)
            rows.append(dict(zip(fields, values)))
    return rows


def png_pixels(data):
    """The width, the height and the rows of RGB triples of an 8-bit RGB PNG, as cairo writes them."""
    import struct
    import zlib
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks[kind] = chunks.get(kind, b"") + data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert (depth, colour) == (8, 2), (depth, colour)
    raw, stride, rows, previous = zlib.decompress(chunks[b"IDAT"]), 3 * width, [], bytes(3 * width)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 3] if x >= 3 else 0
            up, corner = previous[x], previous[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[x] = (line[x] + nearest[2]) & 255
        previous = bytes(line)
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, 3)])
    return width, height, rows


class FeatureServer:
    """A web server on 127.0.0.1 that serves the record sets given to it, for inputs that a request names by URL."""

    def __init__(self):
        self.documents = {}
        documents = self.documents

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = documents.get(self.path.split("?")[0])
                self.send_response(200 if body else 404)
                self.send_header("Content-Type", "application/json")
                self.end_headers()
                self.wfile.write(body or b"{}")

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def serve(self, document):
        path = f"/records/{len(self.documents)}"
        self.documents[path] = document if isinstance(document, bytes) else json.dumps(document).encode()
        return f"http://127.0.0.1:{self.server.server_address[1]}{path}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def start_server(config_file, log, add_cleanup):
    """A travexor-server process and the address that it prints first. It is stopped by a cleanup given to add_cleanup,
    a test's or a test class's, so that a setup that fails after it started still stops it."""
    server = subprocess.Popen([os.environ["TRAVEXOR_SERVER"], "--config", config_file], stdout=subprocess.PIPE,
                              stderr=log, text=True)
    add_cleanup(stop_process, server)
    first = server.stdout.readline()
    assert first.startswith("listening on http://127.0.0.1:"), first
    return server, first.split()[2]


def stop_process(process):
    """Stops a server or the proxy, unless it has ended already; one that does not end is killed, and fails the test."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise
    if process.stdout:
        process.stdout.close()


def temporary_folder(test_class, prefix):
    """A folder that is removed once the class's tests are done, or its setup has failed."""
    folder = tempfile.mkdtemp(prefix=prefix)
    test_class.addClassCleanup(shutil.rmtree, folder, True)
    return folder


def open_log(test_class, path):
    """The servers' log of a class's tests, closed once they are done, or its setup has failed."""
    log = open(path, "w+")
    test_class.addClassCleanup(log.close)
    return log


def get_json(url, timeout=60):
    try:
        with urllib.request.urlopen(url, timeout=timeout) as answer:
            return answer.status, json.load(answer)
    except urllib.error.HTTPError as error:
        return error.code, json.load(error)


def post_in_one_write(url, body, headers):
    """The status, headers and body of the answer to a POST that goes out whole in one write. The usual clients send a
    request's headers and its body apart, and a server with a time limit of a millisecond may refuse a request whose
    body comes a moment after its headers as one that did not arrive in time."""
    address = urllib.parse.urlsplit(url)
    lines = [f"POST {address.path}{'?' + address.query if address.query else ''} HTTP/1.1", f"Host: {address.netloc}",
             f"Content-Length: {len(body)}", "Connection: close", *(f"{name}: {value}" for name, value in headers.items())]
    with socket.create_connection((address.hostname, address.port), timeout=60) as connection:
        connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
        answer = http.client.HTTPResponse(connection)
        answer.begin()
        return answer.status, dict(answer.getheaders()), answer.read()


def one_write_soap_client(wsdl):
    """A SOAP client whose every request goes out in one write."""
    import requests
    import zeep

    class OneWrite(zeep.Transport):
        def post(self, address, message, headers):
            status, answer_headers, content = post_in_one_write(address, message, headers)
            response = requests.Response()
            response.status_code = status
            response.headers = requests.structures.CaseInsensitiveDict(answer_headers)
            response._content = content
            return response

    return zeep.Client(wsdl, transport=OneWrite())


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = temporary_folder(cls, "travexor-server-")
        project = make_town_project(cls.folder)
        with open(os.path.join(cls.folder, "users.json"), "w") as users:
            json.dump({TOKEN: {"user": "analyst", "privileges": ["premium:user:networkanalysis:routing"]}}, users)
        cls.features = FeatureServer()
        cls.addClassCleanup(cls.features.close)
        config = {"port": 0, "workers": 2, "users": "users.json", "requestTimeLimitMilliseconds": 20000,
                  "maxRequestBytes": 100000, "fetchHosts": ["127.0.0.1"], "outputDirectory": "output",
                  "services": [{"project": project, "description": "The example town",
                                "properties": {"LogRestSolveParameters": "true", "Route_MaxStops": "10"}},
                               {"project": project, "name": "guarded", "properties": {"CheckPrivilege": "true"}},
                               {"project": project, "name": "Altstadt Süd"}]}
        with open(os.path.join(cls.folder, "server.json"), "w") as file:
            json.dump(config, file)
        cls.log = open_log(cls, os.path.join(cls.folder, "server.log"))
        cls.server, cls.address = start_server(os.path.join(cls.folder, "server.json"), cls.log, cls.addClassCleanup)

    def call(self, path, parameters=None, post=False, headers=None):
        """The status and the JSON body of a request."""
        parameters = {"f": "json", **(parameters or {})}
        form = urllib.parse.urlencode(parameters)
        url = self.address + SERVICE + path + ("" if post else "?" + form)
        request = urllib.request.Request(url, data=form.encode() if post else None, headers=headers or {})
        try:
            with urllib.request.urlopen(request, timeout=60) as answer:
                return answer.status, json.load(answer)
        except urllib.error.HTTPError as error:
            return error.code, json.load(error)

    def server_log(self):
        self.log.flush()
        with open(self.log.name) as log:
            return log.read()

    def test_describes_the_service_and_its_layers(self):
        status, root = self.call("")
        self.assertEqual(status, 200)
        self.assertEqual(list(root), ["name", "contents", "resources"])
        for kind, name in LAYERS.items():
            self.assertEqual(root["contents"][kind], [name])
        self.assertEqual(root["contents"]["serviceDescription"], "The example town")
        self.assertEqual(root["contents"]["serviceLimits"], {"Route_MaxStops": "10"})
        status, collection = self.call("/networkLayers")
        self.assertEqual([layer["layerName"] for layer in collection["networkLayers"]], [*LAYERS.values(), "Streets"])
        status, streets = self.call("/networkLayers/Streets")
        self.assertEqual(status, 200, streets)
        self.assertEqual(streets["layerType"], "kovuRZServerNetworkDatasetLayer")
        self.assertIn("default", streets["locateSettings"])
        source_fields = [field["name"] for field in streets["networkDataset"]["networkSources"][0]["fields"]]
        self.assertIn("Name", source_fields)
        for name in LAYERS.values():
            status, layer = self.call("/networkLayers/" + name)
            self.assertEqual(status, 200, layer)
            self.assertEqual(layer["layerType"], f"kovuRZServer{name}Layer")
            self.assertEqual(layer["networkDataset"]["name"], "Streets_ND")
        status, modes = self.call("/networkLayers/Route/retrieveTravelModes")
        self.assertEqual(status, 200)
        names = [mode["name"] for mode in modes["supportedTravelModes"]]
        self.assertIn("Driving Time", names)
        self.assertEqual(modes["defaultTravelMode"], str(names.index("Driving Time") + 1))

    def test_locates_points_on_a_network_dataset_layer(self):
        """A point given as a feature lies beside a street and takes its name along; an analysis layer locates nothing."""
        status, streets = self.call("/networkLayers/Streets")
        srid = streets["outputSpatialReference"]["wkid"]
        features = {"features": [{"geometry": {"x": 536100, "y": 5220100}, "attributes": {"Label": "west"}}],
                    "spatialReference": {"wkid": srid}}
        status, answer = self.call("/networkLayers/Streets/locate",
                                   {"inputLocations": json.dumps(features), "outputSourceFieldNames": "Name"},
                                   post=True)
        self.assertEqual(status, 200, answer)
        located = answer["outputLocations"]["features"]
        self.assertEqual(len(located), 1)
        attributes = located[0]["attributes"]
        self.assertEqual(attributes["Status"], 0)
        self.assertEqual(attributes["Label"], "west")
        self.assertIn("Name", attributes)
        self.assertLess(attributes["DistanceToNetworkInMeters"], 500)
        self.assertEqual(answer["messages"], [])
        status, refused = self.call("/networkLayers/Route/locate", {"inputLocations": "9.5,47.1"})
        self.assertEqual(status, 400, refused)

    def solve(self, parameters):
        status, answer = self.call("/networkLayers/Route/solve", parameters, post=True)
        self.assertEqual(status, 200, answer)
        return answer

    def command_line_total(self):
        """The travel time of the route between WEST_AND_EAST that the command line solves."""
        project = make_town_project(tempfile.mkdtemp(prefix="travexor-cli-", dir=self.folder))
        with open(os.path.join(project, "stops.csv"), "w") as file:
            file.write("x,y\n" + "".join(f"{x},{y}\n" for x, y in WEST_AND_EAST))
        run("AddLocations", "Route", "Stops", "stops.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632",
            folder=project)
        run("Solve", "Route", folder=project)
        exported = subprocess.run([os.environ["TRAVEXOR_CLI"], "export", "Route/Routes"], check=True, cwd=project,
                                  capture_output=True, text=True).stdout.splitlines()
        header, first = exported[0].split(","), exported[1].split(",")
        return float(first[header.index("Total_TravelTime")])

    def test_solves_a_route_alike_from_text_features_a_url_and_the_command_line(self):
        coordinates = ";".join(f"{x},{y}" for x, y in WEST_AND_EAST)
        features = {"features": [{"geometry": {"x": x, "y": y}} for x, y in WEST_AND_EAST],
                    "spatialReference": {"wkid": 32632}}
        served = self.features.serve({"geometryType": "Point", "spatialReference": {"wkid": 32632}, "fields": [],
                                      "features": features["features"]})
        totals = []
        for stops in (coordinates, json.dumps(features), json.dumps({"url": served})):
            answer = self.solve({"stops": stops, "returnDirections": "false"})
            totals.append(answer["routes"]["features"][0]["attributes"]["Total_TravelTime"])
        # A client that has no barriers may send them as feature sets without features.
        no_features = json.dumps({"features": [], "spatialReference": {"wkid": 32632}})
        answer = self.solve({"stops": coordinates, "returnDirections": "false", "barriers": no_features,
                             "polylineBarriers": no_features, "polygonBarriers": no_features})
        totals.append(answer["routes"]["features"][0]["attributes"]["Total_TravelTime"])
        # A media type may be written in any case.
        for content_type, body in (("Application/X-WWW-Form-URLencoded; Charset=UTF-8",
                                    urllib.parse.urlencode({"f": "json", "stops": coordinates})),
                                   ("Application/JSON", json.dumps({"f": "json", "stops": coordinates}))):
            request = urllib.request.Request(self.address + SERVICE + "/networkLayers/Route/solve", data=body.encode(),
                                             headers={"Content-Type": content_type})
            status, answer = get_json(request)
            self.assertEqual(status, 200, (content_type, answer))
            totals.append(answer["routes"]["features"][0]["attributes"]["Total_TravelTime"])
        totals.append(self.command_line_total())
        for total in totals[1:]:
            self.assertAlmostEqual(totals[0], total, places=9)
        # A body in ISO-8859-1, as some clients name on every form, has its names read as they were sent; one in
        # another character set is refused rather than misread.
        named = json.dumps({"features": [{"geometry": {"x": x, "y": y}, "attributes": {"Name": name}}
                                         for (x, y), name in zip(WEST_AND_EAST, ("Zürich", "Süd"))],
                            "spatialReference": {"wkid": 32632}}, ensure_ascii=False)
        parameters = {"f": "json", "stops": named, "returnStops": "true", "returnDirections": "false"}
        for charset, expected in (("ISO-8859-1", 200), ("windows-1252", 415)):
            for content_type, body in (("application/x-www-form-urlencoded", urllib.parse.urlencode(parameters,
                                                                                                   encoding="latin-1")),
                                       ("application/json", json.dumps({**parameters, "stops": json.loads(named)},
                                                                       ensure_ascii=False))):
                request = urllib.request.Request(self.address + SERVICE + "/networkLayers/Route/solve",
                                                 data=body.encode("latin-1"),
                                                 headers={"Content-Type": f"{content_type}; charset={charset}"})
                status, answer = get_json(request)
                with self.subTest(content_type=content_type, charset=charset):
                    self.assertEqual(status, expected, answer)
                    if expected == 200:
                        names = [stop["attributes"]["Name"] for stop in answer["stops"]["features"]]
                        self.assertEqual(names, ["Zürich", "Süd"])
                    else:
                        self.assertEqual(answer["error"]["code"], 415)
                        self.assertIn("only in UTF-8 or ISO-8859-1", answer["error"]["message"])
        # A service, an operation or a layer that is not there is told of as such, whatever the body.
        for path, expected in (("/rest/services/nowhere/RZServer/networkLayers/Route/solve", 404),
                               (SERVICE + "/networkLayers/Route/reroute", 404),
                               (SERVICE + "/elsewhere", 404),
                               (SERVICE + "/networkLayers/Nowhere/solve", 400)):
            for charset in ("utf-8", "windows-1252"):
                request = urllib.request.Request(self.address + path, data=b"f=json&stops=Z%FCrich",
                                                 headers={"Content-Type": "application/x-www-form-urlencoded; "
                                                                          f"charset={charset}"})
                with self.subTest(path=path, charset=charset):
                    self.assertEqual(get_json(request)[0], expected)
        # A served text that is no JSON is told of as the input's, with the parser's place.
        status, body = self.call("/networkLayers/Route/solve",
                                 {"stops": json.dumps({"url": self.features.serve(b'{"features": [\n1,,')})})
        self.assertEqual(status, 400, body)
        self.assertIn('The input "stops" that its URL served cannot be read: Invalid JSON: parse error at line 2',
                      body["error"]["message"])

    kinds_answers = None

    @classmethod
    def command_line_kinds(cls):
        """What the command line solves on the closest-facility, cost-matrix and service-area layers of a second
        project: the closest facility's routes as (FacilityID, Total_TravelTime), the costs by (OriginID,
        DestinationID), and the service area's polygons as GeoJSON features."""
        if cls.kinds_answers is None:
            west, east = WEST_AND_EAST
            project = make_town_project(tempfile.mkdtemp(prefix="travexor-cli-", dir=cls.folder))
            add_places(project, "ClosestFacility", "Facilities", [west, MIDDLE])
            add_places(project, "ClosestFacility", "Incidents", [east])
            add_places(project, "ODCostMatrix", "Origins", [east, MIDDLE])
            add_places(project, "ODCostMatrix", "Destinations", [west, MIDDLE])
            add_places(project, "ServiceArea", "Facilities", [MIDDLE])
            for layer in ("ClosestFacility", "ODCostMatrix", "ServiceArea"):
                run("Solve", layer, folder=project)
            run("export", "ServiceArea/Polygons", "polygons.geojson", folder=project)
            with open(os.path.join(project, "polygons.geojson")) as file:
                polygons = json.load(file)["features"]
            cls.kinds_answers = {
                "routes": [(int(row["FacilityID"]), float(row["Total_TravelTime"]))
                           for row in exported_rows(project, "ClosestFacility/Routes")],
                "costs": {(int(row["OriginID"]), int(row["DestinationID"])): float(row["Total_TravelTime"])
                          for row in exported_rows(project, "ODCostMatrix/Lines")},
                "polygons": polygons}
        return cls.kinds_answers

    def test_solves_each_kind_of_layer_as_the_command_line_does(self):
        """Closest facility, cost matrix and service area over HTTP give the command line's answers on the same layer."""
        west, east = WEST_AND_EAST
        text = lambda places: ";".join(f"{x},{y}" for x, y in places)
        answers = self.command_line_kinds()

        status, answer = self.call("/networkLayers/ClosestFacility/solveClosestFacility",
                                   {"facilities": text([west, MIDDLE]), "incidents": text([east]),
                                    "returnCFRoutes": "true", "returnDirections": "false"}, post=True)
        self.assertEqual(status, 200, answer)
        served = [(row["attributes"]["FacilityID"], row["attributes"]["Total_TravelTime"])
                  for row in answer["routes"]["features"]]
        exported = answers["routes"]
        self.assertEqual([facility for facility, _ in served], [facility for facility, _ in exported])
        self.assertEqual(len(served), 1)
        self.assertAlmostEqual(served[0][1], exported[0][1], places=9)

        expected = answers["costs"]
        self.assertEqual(len(expected), 4)
        inputs = {"origins": text([east, MIDDLE]), "destinations": text([west, MIDDLE])}
        status, matrix = self.call("/networkLayers/ODCostMatrix/solveODCostMatrix", inputs, post=True)
        self.assertEqual(status, 200, matrix)
        self.assertNotIn("odLines", matrix)
        status, lines = self.call("/networkLayers/ODCostMatrix/solveODCostMatrix",
                                  {**inputs, "outputType": "kovuRZODOutputNoLines"}, post=True)
        self.assertEqual(status, 200, lines)
        self.assertNotIn("odCostMatrix", lines)
        by_line = {(row["attributes"]["OriginID"], row["attributes"]["DestinationID"]):
                   row["attributes"]["Total_TravelTime"] for row in lines["odLines"]["features"]}
        by_cell = {(int(origin), int(destination)): costs[0]
                   for origin, row in matrix["odCostMatrix"].items() if origin != "costAttributeNames"
                   for destination, costs in row.items()}
        for served in (by_line, by_cell):
            self.assertEqual(sorted(served), sorted(expected))
            for pair, cost in expected.items():
                self.assertAlmostEqual(served[pair], cost, places=9, msg=pair)

        status, areas = self.call("/networkLayers/ServiceArea/solveServiceArea",
                                  {"facilities": text([MIDDLE]), "outSR": "4326"}, post=True)
        self.assertEqual(status, 200, areas)
        polygons = answers["polygons"]
        served = areas["saPolygons"]["features"]
        self.assertEqual([row["attributes"]["ToBreak"] for row in served],
                         [row["properties"]["ToBreak"] for row in polygons])
        self.assertTrue(served)
        for row, polygon in zip(served, polygons):
            self.assertEqual(polygon["geometry"]["type"], "Polygon")
            rings = [ring_area(ring) for ring in row["geometry"]["rings"]]
            exported_rings = [ring_area(ring) for ring in polygon["geometry"]["coordinates"]]
            self.assertGreater(max(rings), 0)
            self.assertAlmostEqual(sorted(rings)[-1], sorted(exported_rings)[-1], delta=1e-9 * max(rings) + 1e-12)

    def test_a_solve_that_leaves_directions_alone_gets_them_as_its_layer_gives_them(self):
        """The route layer made with the tool's defaults writes directions, the closest-facility one does not."""
        west, east = WEST_AND_EAST
        text = lambda places: ";".join(f"{x},{y}" for x, y in places)
        status, route = self.call("/networkLayers/Route/solve", {"stops": text([west, east])}, post=True)
        self.assertEqual(status, 200, route)
        self.assertIn("routes", route)
        self.assertIn("directions", route)
        status, closest = self.call("/networkLayers/ClosestFacility/solveClosestFacility",
                                    {"facilities": text([west, MIDDLE]), "incidents": text([east]),
                                     "returnCFRoutes": "true"}, post=True)
        self.assertEqual(status, 200, closest)
        self.assertEqual(len(closest["routes"]["features"]), 1)
        self.assertNotIn("directions", closest)

    def assert_costs_match(self, served, found, what):
        """Equal well within one part in a million, so that costs one part in a million apart fail."""
        self.assertIsNotNone(found, what)
        self.assertTrue(math.isclose(served, found, rel_tol=1e-7), f"{what}: served {served!r}, searched {found!r}")

    def test_each_kind_of_layer_costs_what_a_search_of_our_own_finds(self):
        """Costs over HTTP equal those of a Dijkstra over the network's edge and turn cursors between the places the
        answer located, and the service area holds the places that the search reaches within its break. Walking, as
        the search knows no turn delays, which driving times carry."""
        status, modes = self.call("/networkLayers/Route/retrieveTravelModes")
        self.assertEqual(status, 200, modes)
        (walking,) = [mode for mode in modes["supportedTravelModes"] if mode["name"] == "Walking Time"]
        network = travexor.NetworkDataset(os.path.join(self.folder, "town", "town.lms", "main", "Streets_ND"))
        search = EdgeSearch(network, network.travel_modes["Walking Time"])
        mode = {"travelMode": json.dumps(walking)}
        west, east = WEST_AND_EAST
        text = lambda places: ";".join(f"{x},{y}" for x, y in places)

        route = self.solve({"stops": text([west, east, MIDDLE]), "returnStops": "true", "returnDirections": "false",
                            **mode})
        stops = [network_place(stop) for stop in route["stops"]["features"]]
        self.assertEqual(len(stops), 3)
        legs = [search.cost(origin, destination) for origin, destination in zip(stops, stops[1:])]
        self.assertNotIn(None, legs)
        self.assert_costs_match(route["routes"]["features"][0]["attributes"]["Total_WalkTime"], sum(legs), "route")

        status, layer = self.call("/networkLayers/ClosestFacility")
        from_facility = layer["travelDirection"] == "kovuRZTravelDirectionFromFacility"
        status, closest = self.call("/networkLayers/ClosestFacility/solveClosestFacility",
                                    {"facilities": text([west, MIDDLE]), "incidents": text([east]),
                                     "returnCFRoutes": "true", "returnFacilities": "true", "returnIncidents": "true",
                                     "returnDirections": "false", **mode}, post=True)
        self.assertEqual(status, 200, closest)
        facilities = {row["attributes"]["ObjectID"]: network_place(row) for row in closest["facilities"]["features"]}
        incidents = {row["attributes"]["ObjectID"]: network_place(row) for row in closest["incidents"]["features"]}
        between = lambda facility, incident: (search.cost(facility, incident) if from_facility
                                              else search.cost(incident, facility))
        (served,) = [row["attributes"] for row in closest["routes"]["features"]]
        nearest = min(between(place, incidents[served["IncidentID"]]) for place in facilities.values())
        found = between(facilities[served["FacilityID"]], incidents[served["IncidentID"]])
        self.assert_costs_match(served["Total_WalkTime"], found, "closest facility")
        self.assertEqual(found, nearest)

        status, matrix = self.call("/networkLayers/ODCostMatrix/solveODCostMatrix",
                                   {"origins": text([east, MIDDLE]), "destinations": text([west, MIDDLE]),
                                    "outputType": "kovuRZODOutputNoLines", "returnOrigins": "true",
                                    "returnDestinations": "true", **mode}, post=True)
        self.assertEqual(status, 200, matrix)
        origins = {row["attributes"]["ObjectID"]: network_place(row) for row in matrix["origins"]["features"]}
        destinations = {row["attributes"]["ObjectID"]: network_place(row) for row in matrix["destinations"]["features"]}
        lines = [row["attributes"] for row in matrix["odLines"]["features"]]
        self.assertEqual(len(lines), 4)
        for line in lines:
            pair = (line["OriginID"], line["DestinationID"])
            found = search.cost(origins[pair[0]], destinations[pair[1]])
            self.assert_costs_match(line["Total_WalkTime"], found, f"cost matrix {pair}")

        # Places all around the facility, put on the network by the service's own locate.
        grid = [(MIDDLE[0] + dx, MIDDLE[1] + dy) for dx in range(-600, 601, 150) for dy in range(-600, 601, 150)]
        features = {"features": [{"geometry": {"x": x, "y": y}} for x, y in grid], "spatialReference": {"wkid": 32632}}
        status, located = self.call("/networkLayers/Streets/locate",
                                    {"inputLocations": json.dumps(features), **mode}, post=True)
        self.assertEqual(status, 200, located)
        places = [row for row in located["outputLocations"]["features"] if row["attributes"]["Status"] == 0]
        status, areas = self.call("/networkLayers/ServiceArea/solveServiceArea",
                                  {"facilities": text([MIDDLE]), "defaultBreaks": "5", "returnFacilities": "true",
                                   **mode}, post=True)
        self.assertEqual(status, 200, areas)
        (facility,) = [network_place(row) for row in areas["facilities"]["features"]]
        (polygon,) = areas["saPolygons"]["features"]
        limit = polygon["attributes"]["ToBreak"]
        self.assertEqual(limit, 5)
        status, layer = self.call("/networkLayers/ServiceArea")
        outward = layer["travelDirection"] == "kovuRZTravelDirectionFromFacility"
        reached = 0
        for place in places:
            found = (search.cost(facility, network_place(place)) if outward
                     else search.cost(network_place(place), facility))
            # Well inside the break: the polygon may cut its last metres short of the streets' ends.
            if found is not None and found < 0.9 * limit:
                reached += 1
                point = (place["attributes"]["SnapX"], place["attributes"]["SnapY"])
                self.assertTrue(within(point, polygon["geometry"]["rings"]), f"{point} at {found} of {limit}")
        self.assertGreater(reached, 3)
        self.assertLess(reached, len(places))

    def test_a_soap_client_solves_the_route_of_rest_and_the_command_line(self):
        import zeep
        import zeep.exceptions
        from lxml import etree

        client = zeep.Client(self.address + SOAP_SERVICE + "?wsdl")
        self.assertEqual(list(client.service.GetRZLayerNames(LayerType="KOVURZSERVERROUTELAYER")._value_1[0].itertext()),
                         ["Route"])
        parameters = client.service.GetSolverParameters(RZLayerName="Route")
        members = {etree.QName(member).localname: member for member in parameters._value_1}
        self.assertEqual(members["RZLayerName"].text, "Route")

        # The stops go in as property sets of their coordinates, in the network's coordinates.
        answer, result = soap_solve(client.service, "Route", {"Stops": WEST_AND_EAST}, returnTraversedEdges=True)
        # The route's cost in the layer's impedance, travel time.
        totals = [float(value.text) for value in result["TotalImpedances"]]
        self.assertEqual(len(totals), 1)
        self.assertIsNotNone(answer.traversedEdges)

        coordinates = ";".join(f"{x},{y}" for x, y in WEST_AND_EAST)
        rest = self.solve({"stops": coordinates, "returnDirections": "false"})
        self.assertAlmostEqual(totals[0], rest["routes"]["features"][0]["attributes"]["Total_TravelTime"], places=9)
        self.assertAlmostEqual(totals[0], self.command_line_total(), places=9)

        with self.assertRaises(zeep.exceptions.Fault) as fault:
            client.service.GetSolverParameters(RZLayerName="NoSuchLayer")
        self.assertIn("NoSuchLayer", fault.exception.message)

    def test_a_soap_client_solves_each_kind_as_rest_and_the_command_line_do(self):
        import zeep
        service = zeep.Client(self.address + SOAP_SERVICE + "?wsdl").service
        west, east = WEST_AND_EAST
        text = lambda places: ";".join(f"{x},{y}" for x, y in places)
        answers = self.command_line_kinds()

        _, result = soap_solve(service, "ClosestFacility", {"Facilities": [west, MIDDLE], "Incidents": [east]},
                               {"ReturnCFRoutes": "true"})
        served = [(int(row["FacilityID"]), float(row["Total_TravelTime"])) for row in record_rows(result["CFRoutes"])]
        status, rest = self.call("/networkLayers/ClosestFacility/solveClosestFacility",
                                 {"facilities": text([west, MIDDLE]), "incidents": text([east]),
                                  "returnCFRoutes": "true", "returnDirections": "false"}, post=True)
        self.assertEqual(status, 200, rest)
        by_rest = [(row["attributes"]["FacilityID"], row["attributes"]["Total_TravelTime"])
                   for row in rest["routes"]["features"]]
        self.assertEqual(len(served), 1)
        for other in (answers["routes"], by_rest):
            self.assertEqual([facility for facility, _ in served], [facility for facility, _ in other])
            self.assertAlmostEqual(served[0][1], other[0][1], places=9)

        _, result = soap_solve(service, "ODCostMatrix", {"Origins": [east, MIDDLE], "Destinations": [west, MIDDLE]},
                               {"ReturnODLines": "true", "ReturnODMatrix": "false"})
        by_soap = {(int(row["OriginID"]), int(row["DestinationID"])): float(row["Total_TravelTime"])
                   for row in record_rows(result["ODLines"])}
        status, rest = self.call("/networkLayers/ODCostMatrix/solveODCostMatrix",
                                 {"origins": text([east, MIDDLE]), "destinations": text([west, MIDDLE]),
                                  "outputType": "kovuRZODOutputNoLines"}, post=True)
        self.assertEqual(status, 200, rest)
        by_rest = {(row["attributes"]["OriginID"], row["attributes"]["DestinationID"]):
                   row["attributes"]["Total_TravelTime"] for row in rest["odLines"]["features"]}
        self.assertEqual(len(by_soap), 4)
        for other in (answers["costs"], by_rest):
            self.assertEqual(sorted(by_soap), sorted(other))
            for pair, cost in by_soap.items():
                self.assertAlmostEqual(cost, other[pair], places=9, msg=pair)

        _, result = soap_solve(service, "ServiceArea", {"Facilities": [MIDDLE]}, {"ReturnSAPolygons": "true"})
        polygons = record_rows(result["SAPolygons"])
        status, rest = self.call("/networkLayers/ServiceArea/solveServiceArea", {"facilities": text([MIDDLE])},
                                 post=True)
        self.assertEqual(status, 200, rest)
        self.assertTrue(polygons)
        self.assertEqual([float(row["ToBreak"]) for row in polygons],
                         [row["properties"]["ToBreak"] for row in answers["polygons"]])
        self.assertEqual([float(row["ToBreak"]) for row in polygons],
                         [row["attributes"]["ToBreak"] for row in rest["saPolygons"]["features"]])
        for row, other in zip(polygons, rest["saPolygons"]["features"]):
            areas = sorted(ring_area(ring) for ring in row["Shape"]["rings"])
            self.assertGreater(areas[-1], 0)
            self.assertAlmostEqual(areas[-1], sorted(ring_area(ring) for ring in other["geometry"]["rings"])[-1],
                                   delta=1e-9 * areas[-1])

    def test_a_soap_client_speaks_each_document_version_that_the_description_names(self):
        import zeep
        from lxml import etree
        client = zeep.Client(self.address + SOAP_SERVICE + "?wsdl")
        ports = list(client.wsdl.services["RZServer"].ports)
        self.assertEqual(ports[0], "RZServerPort")
        # Each release's parameters hold what that release knew: 9.3 ends after the attribute parameters, 10.1
        # after the layer token, and later ones go on with the travel mode.
        cases = [("RZServerPort", "340", True, True), ("RZServerPort101", "5", True, False),
                 ("RZServerPort93", "3", False, False)]
        totals = []
        for port, version, has_token, has_travel_mode in cases:
            with self.subTest(port=port):
                self.assertIn(port, ports)
                service = client.bind("RZServer", port)
                parameters = service.GetSolverParameters(RZLayerName="Route")
                names = [etree.QName(member).localname for member in parameters._value_1]
                self.assertEqual({etree.QName(member).namespace for member in parameters._value_1},
                                 {"urn:kovu:lumarq:schemas:" + version})
                self.assertIn("AttributeParameterValues", names)
                self.assertEqual("LayerToken" in names, has_token)
                self.assertEqual("TravelMode" in names, has_travel_mode)
                _, result = soap_solve(service, "Route", {"Stops": WEST_AND_EAST})
                totals.append(float(result["TotalImpedances"][0].text))
        for total in totals[1:]:
            self.assertAlmostEqual(total, totals[0], places=9)

    def test_soap_answers_are_valid_by_the_schema_of_the_description(self):
        import zeep
        from lxml import etree
        answers = []

        class Keep(zeep.Plugin):
            def ingress(self, envelope, http_headers, operation):
                answers.append(envelope.find("{http://schemas.xmlsoap.org/soap/envelope/}Body")[0])
                return envelope, http_headers

        url = self.address + SOAP_SERVICE
        service = zeep.Client(url + "?wsdl", plugins=[Keep()]).service
        service.GetRZLayerNames(LayerType="kovuRZServerRouteLayer")
        service.GetNetworkDescription(RZLayerName="Route")
        service.GetSolverParameters2(RZLayerName="ODCostMatrix", LayerToken="", PopulateRZClasses=False)
        soap_solve(service, "Route", {"Stops": WEST_AND_EAST}, {"ReturnDirections": "true"}, FlowdownMetering=True,
                   ReturnDirectionFeatureSets=True, returnTraversedEdges=True)
        soap_solve(service, "ServiceArea", {"Facilities": [MIDDLE]}, ReturnDirectionFeatureSets=True)
        with urllib.request.urlopen(url + "?wsdl", timeout=60) as answer:
            description = etree.fromstring(answer.read())
        schema = description.find("{http://schemas.xmlsoap.org/wsdl/}types/{http://www.w3.org/2001/XMLSchema}schema")
        schema = etree.XMLSchema(etree.fromstring(etree.tostring(schema)))
        self.assertEqual(len(answers), 7)
        for answer in answers:
            with self.subTest(etree.QName(answer).localname):
                self.assertTrue(schema.validate(etree.fromstring(etree.tostring(answer))), schema.error_log)

    def test_a_soap_solve_that_asks_for_the_map_answers_a_picture_of_it(self):
        """By default a picture of 100 by 100 pixels; one of another size when the image description asks. Either
        shows the streets and the route over white."""
        import base64
        import zeep
        from lxml import etree
        service = zeep.Client(self.address + SOAP_SERVICE + "?wsdl").service
        local = lambda element: etree.QName(element).localname

        def picture(answer):
            image = {local(child): child.text for child in answer["MapImage"]}
            return image, png_pixels(base64.b64decode(image["ImageData"]))

        answer, result = soap_solve(service, "Route", {"Stops": WEST_AND_EAST}, settings={"ReturnMap": "true"})
        image, (width, height, rows) = picture(result)
        self.assertEqual((width, height, image["Width"], image["Height"], image["Dpi"]), (100, 100, "100", "100", "150"))
        colours = {pixel for row in rows for pixel in row}
        self.assertIn((255, 255, 255), colours)
        self.assertGreater(len(colours), 2)

        parameters = service.GetSolverParameters(RZLayerName="Route")
        for member in parameters._value_1:
            if local(member) == "ImageDescription":
                for child in member:
                    child.text = {"Width": "240", "Height": "120", "Dpi": "96"}.get(local(child), child.text)
        answer, result = soap_solve(service, "Route", {"Stops": WEST_AND_EAST}, settings={"ReturnMap": "true"})
        # The parameters above are of their own request: this one asked for the default again.
        self.assertEqual(picture(result)[1][:2], (100, 100))
        members = [member for member in parameters._value_1 if local(member) != "Stops"]
        for member in members:
            if local(member) == "ReturnMap":
                member.text = "true"
        namespace = etree.QName(members[0]).namespace
        members.append(soap_places(namespace, "Stops", WEST_AND_EAST))
        answer = service.Solve(SolverParams={"_value_1": members, "_attr_1": {XSI_TYPE: "typens:RZServerRouteParams"}})
        result = {local(member): member for member in answer.Result._value_1}
        image, (width, height, rows) = picture(result)
        self.assertEqual((width, height), (240, 120))
        self.assertGreater(len({pixel for row in rows for pixel in row}), 2)

    def test_answers_bad_soap_requests_with_faults(self):
        url = self.address + SOAP_SERVICE
        envelope = '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>{}</s:Body></s:Envelope>'
        # A request at fault gets a fault of the client, also where the service has read it and SOAP's 500 goes with it.
        cases = [("entities", '<!DOCTYPE x [<!ENTITY e "e">]>' + envelope.format("<Solve>&e;</Solve>"), 400),
                 ("no envelope", "<Solve/>", 400),
                 ("unknown operation", envelope.format("<Fly/>"), 500),
                 ("missing parameter", envelope.format("<Solve/>"), 500),
                 ("unknown layer type", envelope.format("<GetRZLayerNames><LayerType>bogus</LayerType>"
                                                        "</GetRZLayerNames>"), 500),
                 ("unknown layer", envelope.format("<GetSolverParameters><RZLayerName>NoSuchLayer</RZLayerName>"
                                                   "</GetSolverParameters>"), 500),
                 ("parameters of another kind than the layer's",
                  envelope.format('<Solve xmlns:i="http://www.w3.org/2001/XMLSchema-instance" '
                                  'xmlns:t="urn:kovu:lumarq:schemas:340"><SolverParams '
                                  'i:type="t:RZServerServiceAreaParams"><RZLayerName>Route</RZLayerName>'
                                  '</SolverParams></Solve>'), 500),
                 ("an object that holds no parameters",
                  envelope.format('<Solve xmlns:i="http://www.w3.org/2001/XMLSchema-instance" '
                                  'xmlns:t="urn:kovu:lumarq:schemas:340"><SolverParams '
                                  'i:type="t:RZServerRouteResults"><RZLayerName>Route</RZLayerName>'
                                  '</SolverParams></Solve>'), 500),
                 ("too large", envelope.format("<Solve>" + "x" * 200000 + "</Solve>"), 413)]
        for name, body, status in cases:
            with self.subTest(name):
                request = urllib.request.Request(url, data=body.encode(), headers={"Content-Type": "text/xml"})
                with self.assertRaises(urllib.error.HTTPError) as error:
                    urllib.request.urlopen(request, timeout=60)
                self.assertEqual(error.exception.code, status)
                fault = error.exception.read()
                self.assertIn(b"<soap:Fault>", fault)
                self.assertIn(b"<faultcode>soap:Client</faultcode>", fault)
        # An envelope of a later SOAP version gets the fault that its client knows to read.
        later = ('<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body>'
                 '<GetRZLayerNames><LayerType>kovuRZServerRouteLayer</LayerType></GetRZLayerNames></e:Body></e:Envelope>')
        request = urllib.request.Request(url, data=later.encode(), headers={"Content-Type": "application/soap+xml"})
        with self.assertRaises(urllib.error.HTTPError) as error:
            urllib.request.urlopen(request, timeout=60)
        self.assertEqual(error.exception.code, 500)
        self.assertTrue(error.exception.headers["Content-Type"].startswith("text/xml"))
        self.assertIn(b"<faultcode>soap:VersionMismatch</faultcode>", error.exception.read())
        # A header entry that must be understood is refused, unless it is for another node. Only the envelope's own
        # attributes say so; those of the entry's namespace, or of none, are the entry's.
        names = "<GetRZLayerNames><LayerType>kovuRZServerRouteLayer</LayerType></GetRZLayerNames>"
        for attributes, status in ((' s:mustUnderstand="1"', 500),
                                   (' s:mustUnderstand="1" s:actor="urn:another-node"', 200),
                                   (' s:mustUnderstand="1" w:actor="urn:another-node"', 500),
                                   (' mustUnderstand="1"', 200), (' w:mustUnderstand="1"', 200)):
            with self.subTest(attributes=attributes):
                headed = ('<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Header>'
                          f'<w:Security xmlns:w="urn:security"{attributes}/></s:Header>'
                          f'<s:Body>{names}</s:Body></s:Envelope>')
                request = urllib.request.Request(url, data=headed.encode(), headers={"Content-Type": "text/xml"})
                try:
                    with urllib.request.urlopen(request, timeout=60) as answer:
                        code, body = answer.status, answer.read()
                except urllib.error.HTTPError as error:
                    code, body = error.code, error.read()
                self.assertEqual(code, status, body)
                if status == 500:
                    self.assertIn(b"<faultcode>soap:MustUnderstand</faultcode>", body)
                    self.assertIn(b"Security", body)

    def test_compressed_directions_decode_to_the_routes_shape(self):
        answer = self.solve({"stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST)})
        path = [tuple(vertex[:2]) for vertex in answer["routes"]["features"][0]["geometry"]["paths"][0]]
        items = answer["directions"][0]["features"]
        self.assertGreater(len(items), 1)
        decoded = [point for item in items for point in decode_compressed_geometry(item["compressedGeometry"])]
        self.assertLess(math.dist(decoded[0], path[0]), 0.5)
        self.assertLess(math.dist(decoded[-1], path[-1]), 0.5)
        for point in decoded:
            self.assertLess(min(math.dist(point, vertex) for vertex in path), 0.5, point)

    def test_located_places_solve_to_the_same_route(self):
        features = {"features": [{"geometry": {"x": x, "y": y}} for x, y in WEST_AND_EAST],
                    "spatialReference": {"wkid": 32632}}
        status, located = self.call("/networkLayers/Streets/locate", {"inputLocations": json.dumps(features)}, post=True)
        self.assertEqual(status, 200, located)
        fields = ("SourceID", "SourceOID", "PosAlong", "SideOfEdge")
        stops = {"features": [{"geometry": point["geometry"],
                               "attributes": {name: point["attributes"][name] for name in fields}}
                              for point in located["outputLocations"]["features"]],
                 "spatialReference": located["outputLocations"]["spatialReference"]}
        by_location = self.solve({"stops": json.dumps(stops), "returnDirections": "false"})
        by_place = self.solve({"stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST), "returnDirections": "false"})
        self.assertAlmostEqual(by_location["routes"]["features"][0]["attributes"]["Total_TravelTime"],
                               by_place["routes"]["features"][0]["attributes"]["Total_TravelTime"], places=9)

    def test_requests_do_not_leak_into_each_other(self):
        plain = {"stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST), "returnDirections": "false"}
        first = self.solve(plain)
        path = first["routes"]["features"][0]["geometry"]["paths"][0]
        middle = path[len(path) // 2]
        blocked = {**plain, "barriers": f"{middle[0]},{middle[1]}", "restrictUTurns": "kovuNFSBNoBacktrack",
                   "returnBarriers": "true"}
        second = self.solve(blocked)
        self.assertNotEqual(second["routes"]["features"][0]["attributes"]["Total_TravelTime"],
                            first["routes"]["features"][0]["attributes"]["Total_TravelTime"])
        self.assertEqual(self.solve(plain), first)
        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            answers = list(pool.map(self.solve, [plain, blocked] * 6))
        for index, answer in enumerate(answers):
            self.assertEqual(answer, first if index % 2 == 0 else second)

    def test_serves_the_layer_package_of_a_solve_and_nothing_outside_its_folder(self):
        import gzip
        import http.client
        answer = self.solve({"stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST), "returnDirections": "false",
                             "returnLayerPackage": "true"})
        prefix = self.address + "/rest/directories/output/town/"
        self.assertTrue(answer["layerPackage"].startswith(prefix), answer["layerPackage"])
        output = os.path.join(self.folder, "output")
        name = answer["layerPackage"][len(prefix):]
        with urllib.request.urlopen(answer["layerPackage"], timeout=60) as package:
            self.assertEqual(package.headers["Content-Type"], "application/octet-stream")
            served = package.read()
        with open(os.path.join(output, "town", name), "rb") as file:
            self.assertEqual(served, file.read())
        self.assertTrue(gzip.decompress(served).startswith(b"Layer package 1\n"))
        # A proxy that its client reached over https says so, and the address is the one that the client can follow.
        status, forwarded = self.call("/networkLayers/Route/solve",
                                      {"stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST),
                                       "returnDirections": "false", "returnLayerPackage": "true"},
                                      headers={"X-Forwarded-Proto": "https"})
        self.assertEqual(status, 200, forwarded)
        self.assertTrue(forwarded["layerPackage"].startswith("https://" + prefix[len("http://"):]), forwarded)
        # A client of HTTP/1.0 that names no host gets the address by which it reached the server.
        host, port = self.address[len("http://"):].split(":")
        form = urllib.parse.urlencode({"f": "json", "stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST),
                                       "returnDirections": "false", "returnLayerPackage": "true"})
        with socket.create_connection((host, int(port)), timeout=60) as connection:
            connection.sendall(f"GET {SERVICE}/networkLayers/Route/solve?{form} HTTP/1.0\r\n\r\n".encode())
            reply = b"".join(iter(lambda: connection.recv(65536), b""))
        unnamed = json.loads(reply.split(b"\r\n\r\n", 1)[1])
        self.assertTrue(unnamed["layerPackage"].startswith(prefix), unnamed)

        # Files beside and above the folder, and a hidden one in it, that no URL may reach.
        for path in (os.path.join(output, "secret.txt"), os.path.join(output, "town", ".hidden")):
            with open(path, "w") as file:
                file.write("not served")
        with open(os.path.join(output, "town", "notes"), "w") as file:
            file.write("served")
        os.symlink(os.path.join(output, "secret.txt"), os.path.join(output, "town", "link.txt"))
        secret = os.path.join(output, "secret.txt")
        cases = [("notes", 200), ("../secret.txt", 404), ("%2e%2e/secret.txt", 404), ("%2E%2E%2Fsecret.txt", 404),
                 ("..%5csecret.txt", 404), (urllib.parse.quote(secret), 404), ("/" + urllib.parse.quote(secret), 404),
                 (urllib.parse.quote(secret, ""), 404),
                 (".hidden", 404), ("missing.lpkx", 404), ("notes%00.txt", 404), ("", 404),
                 ("../../town/RZServer", 404), ("link.txt", 404), ("%ff%fe", 404)]
        for name, expected in cases:
            with self.subTest(name=name):
                connection = http.client.HTTPConnection(host, int(port), timeout=60)
                connection.request("GET", "/rest/directories/output/town/" + name)
                reply = connection.getresponse()
                body = reply.read()
                connection.close()
                self.assertEqual(reply.status, expected, body)
                if expected == 200:
                    self.assertEqual((reply.headers["Content-Type"], body), ("application/octet-stream", b"served"))
                else:
                    self.assertNotIn(b"not served", body)

    def test_a_service_whose_name_is_no_plain_word_answers_at_its_encoded_address(self):
        service = "/rest/services/Altstadt%20S%C3%BCd/RZServer"
        form = urllib.parse.urlencode({"f": "json", "stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST),
                                       "returnDirections": "false", "returnLayerPackage": "true"})
        status, answer = get_json(self.address + service + "/networkLayers/Route/solve?" + form)
        self.assertEqual(status, 200, answer)
        self.assertEqual(len(answer["routes"]["features"]), 1)
        # Its layer package has an address that a client can follow.
        folder = self.address + "/rest/directories/output/Altstadt%20S%C3%BCd/"
        self.assertTrue(answer["layerPackage"].startswith(folder), answer["layerPackage"])
        with urllib.request.urlopen(answer["layerPackage"], timeout=60) as package:
            self.assertEqual(package.status, 200)
        status, root = get_json(self.address + service + "?f=json")
        self.assertEqual((status, root["contents"]["routeLayers"]), (200, ["Route"]))
        with urllib.request.urlopen(self.address + "/services/Altstadt%20S%C3%BCd/RZServer?wsdl", timeout=60) as wsdl:
            self.assertIn(b'location="' + self.address.encode() + b'/services/Altstadt%20S%C3%BCd/RZServer"',
                          wsdl.read())

    def test_a_layer_whose_name_holds_a_slash_answers_at_its_encoded_address(self):
        project = make_town_project(tempfile.mkdtemp(prefix="travexor-slash-", dir=self.folder))
        name = "Zone A/B 50%"
        run("MakeRouteAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=" + name, folder=project)
        config = os.path.join(project, "server.json")
        with open(config, "w") as file:
            json.dump({"port": 0, "workers": 1, "services": [{"project": project}]}, file)
        _, address = start_server(config, self.log, self.addCleanup)
        layer = address + "/rest/services/town/RZServer/networkLayers/" + urllib.parse.quote(name, safe="")
        status, description = get_json(layer + "?f=json")
        self.assertEqual((status, description.get("layerName")), (200, name), description)
        form = urllib.parse.urlencode({"f": "json", "stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST),
                                       "returnDirections": "false"})
        status, answer = get_json(layer + "/solve?" + form)
        self.assertEqual(status, 200, answer)
        self.assertEqual(len(answer["routes"]["features"]), 1)
        # Its name is not two segments of the path.
        status, answer = get_json(address + "/rest/services/town/RZServer/networkLayers/Zone%20A/B%2050%25?f=json")
        self.assertEqual(status, 404, answer)

    def test_solves_only_for_users_who_hold_the_privilege(self):
        stops = ";".join(f"{x},{y}" for x, y in WEST_AND_EAST)
        cases = [({}, {}, 403), ({"token": TOKEN}, {}, 200), ({}, {"Authorization": "Bearer " + TOKEN}, 200),
                 # The scheme is a word of any case.
                 ({}, {"Authorization": "bearer " + TOKEN}, 200), ({}, {"Authorization": "Basic " + TOKEN}, 403),
                 ({"token": "unknown"}, {}, 403),
                 # Ordering the stops needs the privilege of optimised routing, whichever truth the request writes.
                 ({"token": TOKEN, "findBestSequence": "true"}, {}, 403),
                 ({"token": TOKEN, "findBestSequence": "1"}, {}, 403)]
        for extra, headers, expected in cases:
            with self.subTest(parameters=extra, headers=headers):
                parameters = {"stops": stops, "returnDirections": "false", **extra}
                url = self.address + "/rest/services/guarded/RZServer/networkLayers/Route/solve"
                request = urllib.request.Request(url, data=urllib.parse.urlencode({"f": "json", **parameters}).encode(),
                                                 headers=headers)
                try:
                    with urllib.request.urlopen(request, timeout=60) as answer:
                        status, body = answer.status, json.load(answer)
                except urllib.error.HTTPError as error:
                    status, body = error.code, json.load(error)
                self.assertEqual(status, expected, body)
                if expected == 403:
                    self.assertIn("does not hold the privilege", body["error"]["message"])
        # A SOAP client is refused the same way, and its fault says why.
        from zeep import Client
        from zeep.exceptions import Fault
        guarded = Client(self.address + "/services/guarded/RZServer?wsdl").service
        with self.assertRaises(Fault) as refused:
            soap_solve(guarded, "Route", {"Stops": WEST_AND_EAST})
        self.assertIn("does not hold the privilege", refused.exception.message)

    def test_holds_requests_to_the_service_limits(self):
        for count, expected in ((10, 200), (11, 400)):
            with self.subTest(stops=count):
                stops = ";".join(f"{536100 + 150 * i},{5220100 + 90 * i}" for i in range(count))
                status, answer = self.call("/networkLayers/Route/solve", {"stops": stops, "returnDirections": "false"},
                                           post=True)
                self.assertEqual(status, expected, answer)
                if expected != 200:
                    self.assertIn("10", answer["error"]["message"])
        # Over SOAP, more than the limit is the request's fault, which it cannot pass unchanged.
        import zeep
        import zeep.exceptions
        service = zeep.Client(self.address + SOAP_SERVICE + "?wsdl").service
        places = [(536100 + 150 * i, 5220100 + 90 * i) for i in range(11)]
        with self.assertRaises(zeep.exceptions.Fault) as fault:
            soap_solve(service, "Route", {"Stops": places}, {"ReturnDirections": "false"})
        self.assertIn("10", fault.exception.message)
        self.assertEqual(fault.exception.code, "soap:Client")

    def test_answers_bad_requests_with_error_bodies(self):
        cases = [("/networkLayers/Nowhere", {}, 400), ("/networkLayers/Route/solve", {"stops": "1;2"}, 400),
                 ("/networkLayers/Route/solve", {"restrictUTurns": "sometimes"}, 400),
                 ("/networkLayers/Route/solve", {"stops": '{"type":"table"}'}, 400),
                 ("/networkLayers/Route/solve", {"stops": '{"url":"http://elsewhere.invalid/x"}'}, 400),
                 ("/networkLayers/Route/solve", {"stops": '{"url":"http://127.0.0.1:1/x"}'}, 400),
                 ("/networkLayers/Route/solve", {"stops": '{"features":[{"geometry":{"z":1}}]}'}, 400),
                 ("/networkLayers/Route/solve", {"attributeParameterValues": "{}"}, 400),
                 ("/networkLayers/Route/solve", {"locateSettings": "sometimes"}, 400),
                 ("/networkLayers/Route/solve", {"stops": "1e400,2;3,4"}, 400),
                 ("/networkLayers/Streets/solve", {"stops": "536100,5220100;537800,5221200"}, 400),
                 ("/networkLayers/Route/retrieveTravelModes", {"f": "html"}, 400),
                 ("/networkLayers/Route/fly", {}, 404), ("/elsewhere", {}, 404)]
        for path, parameters, expected in cases:
            with self.subTest(path=path, parameters=parameters):
                status, body = self.call(path, parameters)
                self.assertEqual(status, expected, body)
                self.assertEqual(body["error"]["code"], expected)
                self.assertTrue(body["error"]["message"])
        # A value that a field cannot take is named with its input, since inputs share fields such as CurbApproach.
        barriers = '{"features":[{"geometry":{"x":537000,"y":5220500},"attributes":{"BarrierType":"abc"}}]}'
        status, body = self.call("/networkLayers/Route/solve",
                                 {"stops": "536100,5220100;537800,5221200", "barriers": barriers})
        self.assertEqual(status, 400, body)
        self.assertIn('in "Barriers" holds "abc" in BarrierType', body["error"]["message"])
        # Refusals that the host makes itself carry their status in their body too.
        # A client still sending a body far larger than the sockets' buffers reads the refusal too.
        for size in (200000, 8000000):
            status, body = self.call("/networkLayers/Route/solve", {"stops": "x" * size}, post=True)
            self.assertEqual(status, 413)
            self.assertEqual(body["error"]["code"], 413)
        # An address too long to read is refused with a way on, not by closing the connection.
        status, body = self.call("/networkLayers/Route/solve", {"stops": "536100,5220100;" * 1000})
        self.assertEqual(status, 431)
        self.assertEqual(body["error"]["code"], 431)
        self.assertIn("POST", body["error"]["message"])
        # The refusal says that the connection ends with it.
        form = urllib.parse.urlencode({"f": "json", "stops": "536100,5220100;" * 1000})
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(self.address + SERVICE + "/networkLayers/Route/solve?" + form, timeout=60)
        self.assertEqual(refused.exception.headers["Connection"], "close")

    def test_solves_only_for_the_methods_that_a_solve_takes(self):
        import http.client
        host, port = self.address[len("http://"):].split(":")
        form = urllib.parse.urlencode({"f": "json", "stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST),
                                       "returnDirections": "false"})
        solve = f"{SERVICE}/networkLayers/Route/solve?{form}"
        cases = [("DELETE", solve, "GET, POST, HEAD"), ("PUT", solve, "GET, POST, HEAD"),
                 ("PATCH", SOAP_SERVICE, "GET, POST, HEAD"),
                 ("DELETE", "/rest/directories/output/town/notes", "GET, HEAD")]
        for method, path, allowed in cases:
            with self.subTest(method=method, path=path):
                connection = http.client.HTTPConnection(host, int(port), timeout=60)
                connection.request(method, path, body=b"" if method != "DELETE" else None)
                reply = connection.getresponse()
                body = reply.read()
                connection.close()
                self.assertEqual(reply.status, 405, body)
                self.assertEqual(reply.headers["Allow"], allowed)
                self.assertIn(f"does not take {method} requests".encode(), body)
                self.assertNotIn(b"routes", body)
        # Asked with HEAD, the description of the SOAP service has the headers that GET gives it.
        connection = http.client.HTTPConnection(host, int(port), timeout=60)
        connection.request("HEAD", SOAP_SERVICE + "?wsdl")
        reply = connection.getresponse()
        self.assertEqual((reply.status, reply.read()), (200, b""))
        self.assertTrue(reply.headers["Content-Type"].startswith("text/xml"))
        connection.close()

    def test_keeps_every_token_out_of_its_log(self):
        secret = "top-secret,with-comma"
        self.call("/networkLayers/Route/solve", {"token": TOKEN, "stops": "1;2"})
        self.call("/networkLayers/Route/solve",
                  {"barriers": json.dumps({"url": "https://h.example/q", "token": secret}), "stops": "1;2"},
                  post=True)
        log = self.server_log()
        self.assertIn("RZLayer [Route] solve parameters:", log)
        self.assertNotIn(TOKEN, log)
        self.assertNotIn("top-secret", log)
        self.assertNotIn("with-comma", log)

    def test_replaces_a_worker_that_dies(self):
        with open(f"/proc/{self.server.pid}/task/{self.server.pid}/children") as children:
            workers = [int(pid) for pid in children.read().split()]
        self.assertEqual(len(workers), 2)
        os.kill(workers[0], signal.SIGKILL)
        deadline = time.time() + 20
        while time.time() < deadline:
            with open(f"/proc/{self.server.pid}/task/{self.server.pid}/children") as children:
                now = [int(pid) for pid in children.read().split()]
            if len(now) == 2 and workers[0] not in now:
                break
            time.sleep(0.1)
        self.assertEqual(len(now), 2)
        self.assertNotIn(workers[0], now)
        for _ in range(6):
            status, root = self.call("")
            self.assertEqual(status, 200)
            self.assertEqual(root["contents"]["routeLayers"], ["Route"])


class UnservableProjectTest(unittest.TestCase):
    def test_a_project_that_cannot_be_served_ends_the_server_with_its_reason(self):
        folder = tempfile.mkdtemp(prefix="travexor-server-")
        self.addCleanup(shutil.rmtree, folder, True)
        # Named beyond ASCII, which the reason keeps as it is.
        missing = os.path.join(folder, "Zürich")
        # A folder without a map has no layer to serve: its workers could only fail again and again.
        for project, reason in ((missing, missing + " is no project folder."),
                                (folder, "requires at least one network analysis or network dataset layer")):
            with self.subTest(project=project):
                finished = subprocess.run([os.environ["TRAVEXOR_SERVER"], project, "--port", "0"],
                                          capture_output=True, text=True, timeout=60)
                self.assertEqual(finished.returncode, 1)
                self.assertIn(reason, finished.stderr)
                self.assertNotIn("starting another", finished.stderr)

    def test_a_count_of_workers_or_a_port_is_refused_as_out_of_range_or_as_no_whole_number(self):
        # A value that is no count at all is told so, rather than as out of range. One that begins with zeros is read in
        # decimal: 070000 is out of range, and 08080 is a port, so that the folder is what is refused.
        for option, value, said in (("--workers", "0", "--workers: Value 0 not in range 1 to "),
                                    ("--workers", "-3", "--workers: Value -3 not in range 1 to "),
                                    ("--workers", "abc", "--workers: Value abc is no whole number"),
                                    ("--workers", "1.5", "--workers: Value 1.5 is no whole number"),
                                    ("--port", "80.5", "--port: Value 80.5 is no whole number"),
                                    ("--port", "070000", "--port: Value 70000 not in range 0 to 65535"),
                                    ("--port", "08080", "no-such-project is no project folder")):
            with self.subTest(option=option, value=value):
                finished = subprocess.run([os.environ["TRAVEXOR_SERVER"], "no-such-project", option, value],
                                          capture_output=True, text=True, timeout=60)
                self.assertNotEqual(finished.returncode, 0)
                self.assertIn(said, finished.stderr)


class ProxyTest(unittest.TestCase):
    """Two servers behind Debian's nginx, configured as examples/server/nginx.conf shows."""

    @classmethod
    def setUpClass(cls):
        cls.folder = temporary_folder(cls, "travexor-proxy-")
        project = make_town_project(cls.folder)
        cls.log = open_log(cls, os.path.join(cls.folder, "servers.log"))
        cls.servers = []
        ports = []
        for name in ("a", "b"):
            config_file = os.path.join(cls.folder, f"server-{name}.json")
            with open(config_file, "w") as file:
                json.dump({"port": 0, "workers": 1, "outputDirectory": "output", "services": [{"project": project}]},
                          file)
            server, address = start_server(config_file, cls.log, cls.addClassCleanup)
            cls.servers.append(server)
            ports.append(address.rsplit(":", 1)[1])
        with open(os.path.join(os.environ["TRAVEXOR_EXAMPLES"], "server", "nginx.conf")) as example:
            config = example.read()
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            cls.port = probe.getsockname()[1]
        config = (config.replace("127.0.0.1:8081", "127.0.0.1:" + ports[0])
                  .replace("127.0.0.1:8082", "127.0.0.1:" + ports[1])
                  .replace("listen 127.0.0.1:8080", f"listen 127.0.0.1:{cls.port}"))
        prefix = os.path.join(cls.folder, "proxy")
        os.makedirs(os.path.join(prefix, "logs"))
        with open(os.path.join(prefix, "nginx.conf"), "w") as file:
            file.write(config)
        cls.nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", prefix, "-c", os.path.join(prefix, "nginx.conf"),
                                      "-g", "daemon off;"], stderr=cls.log)
        cls.addClassCleanup(stop_process, cls.nginx)
        cls.address = f"http://127.0.0.1:{cls.port}"
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", cls.port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.1)

    def test_a_layer_package_is_served_at_the_proxys_address_by_either_server(self):
        form = urllib.parse.urlencode({"f": "json", "stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST),
                                       "returnDirections": "false", "returnLayerPackage": "true"})
        for _ in range(4):
            status, answer = get_json(self.address + "/rest/services/town/RZServer/networkLayers/Route/solve?" + form)
            self.assertEqual(status, 200, answer)
            self.assertTrue(answer["layerPackage"].startswith(self.address + "/rest/directories/output/town/"))
            with urllib.request.urlopen(answer["layerPackage"], timeout=60) as package:
                self.assertEqual(package.status, 200)

    def test_soap_clients_reach_the_servers_at_the_proxys_address(self):
        with urllib.request.urlopen(self.address + SOAP_SERVICE + "?wsdl", timeout=60) as answer:
            description = answer.read().decode()
        self.assertIn(f'location="{self.address}{SOAP_SERVICE}"', description)
        envelope = ('<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><GetRZLayerNames>'
                    '<LayerType>kovuRZServerRouteLayer</LayerType></GetRZLayerNames></s:Body></s:Envelope>')
        request = urllib.request.Request(self.address + SOAP_SERVICE, data=envelope.encode(),
                                         headers={"Content-Type": "text/xml"})
        with urllib.request.urlopen(request, timeout=60) as answer:
            self.assertIn(b"Route", answer.read())

    def test_either_server_answers_and_one_that_stops_is_passed_over(self):
        url = self.address + "/rest/services/town/RZServer/networkLayers?f=json"
        for _ in range(4):
            status, collection = get_json(url)
            self.assertEqual(status, 200, collection)
            self.assertEqual([layer["layerName"] for layer in collection["networkLayers"]],
                             [*LAYERS.values(), "Streets"])
        self.servers[0].send_signal(signal.SIGTERM)
        self.servers[0].wait(timeout=30)
        for _ in range(4):
            status, collection = get_json(url)
            self.assertEqual(status, 200, collection)


class SavedLayerTest(unittest.TestCase):
    """Two servers of one project whose saved layers go to one folder, and a server whose requests have 1 ms."""

    @classmethod
    def setUpClass(cls):
        cls.folder = temporary_folder(cls, "travexor-saved-")
        cls.project = make_town_project(cls.folder)
        layers = os.path.join(cls.folder, "layers")
        os.mkdir(layers)
        cls.log = open_log(cls, os.path.join(cls.folder, "servers.log"))
        cls.servers, cls.addresses = [], []
        for name, limit in (("a", 20000), ("b", 20000), ("hurried", 1)):
            config_file = os.path.join(cls.folder, f"server-{name}.json")
            with open(config_file, "w") as file:
                json.dump({"port": 0, "workers": 1, "requestTimeLimitMilliseconds": limit,
                           "services": [{"project": cls.project, "properties": {"RZLayerDir": layers}}]}, file)
            server, address = start_server(config_file, cls.log, cls.addClassCleanup)
            cls.servers.append(server)
            cls.addresses.append(address)

    def test_a_saved_layer_solves_on_its_token_in_another_server_until_the_network_is_rebuilt(self):
        import zeep
        import zeep.exceptions
        from lxml import etree
        saving, solving = (zeep.Client(address + SOAP_SERVICE + "?wsdl").service for address in self.addresses[:2])
        _, saved = soap_solve(saving, "Route", {"Stops": WEST_AND_EAST}, {"SaveLayerOnServer": "true"})
        token = saved["LayerToken"].text
        self.assertRegex(token, "^[0-9a-f]{32}_[0-9]+$")
        total = float(saved["TotalImpedances"][0].text)

        # The other server finds the layer, with its stops, under the token alone.
        parameters = solving.GetSolverParameters2(RZLayerName="Route", LayerToken=token, PopulateRZClasses=True)
        self.assertIn("Stops", [etree.QName(member).localname for member in parameters._value_1])
        _, again = soap_solve(solving, "Route", {}, {"LayerToken": token})
        self.assertAlmostEqual(float(again["TotalImpedances"][0].text), total, places=9)

        for refused in ("../x", "../" + token, token + "/../x"):
            with self.subTest(token=refused):
                with self.assertRaises(zeep.exceptions.Fault) as fault:
                    soap_solve(solving, "Route", {}, {"LayerToken": refused})
                self.assertIn("token", fault.exception.message.lower())
                with self.assertRaises(zeep.exceptions.Fault):
                    solving.GetSolverParameters2(RZLayerName="Route", LayerToken=refused)

        # A server that opens the network after it was built again refuses the token: the saved layer may name
        # elements that are gone.
        time.sleep(1.1)
        run("BuildNetwork", "town.lms/main/Streets_ND", folder=self.project)
        _, address = start_server(os.path.join(self.folder, "server-b.json"), self.log, self.addCleanup)
        rebuilt = zeep.Client(address + SOAP_SERVICE + "?wsdl").service
        with self.assertRaises(zeep.exceptions.Fault) as stale:
            soap_solve(rebuilt, "Route", {}, {"LayerToken": token})
        self.assertIn("has been built since the layer was saved", stale.exception.message)

    def test_a_running_server_follows_a_rebuild_of_its_network_dataset_layer(self):
        """After the network is built again, the network dataset layer of a server that runs on locates on the new
        build, as a server started afterwards does, and the worker keeps no file of the earlier build."""
        def locate(address):
            url = address + SERVICE + "/networkLayers/Streets/locate?" + urllib.parse.urlencode(
                {"f": "json", "inputLocations": json.dumps(
                    {"features": [{"geometry": {"x": x, "y": y}} for x, y in WEST_AND_EAST],
                     "spatialReference": {"wkid": 32632}})})
            status, answer = get_json(url)
            self.assertEqual(status, 200, answer)
            return [f["attributes"]["BuildTime"] for f in answer["outputLocations"]["features"]]

        before = locate(self.addresses[0])
        time.sleep(1.1)
        run("BuildNetwork", "town.lms/main/Streets_ND", folder=self.project)
        _, address = start_server(os.path.join(self.folder, "server-b.json"), self.log, self.addCleanup)
        after = locate(address)
        self.assertGreater(after[0], before[0])
        self.assertEqual(locate(self.addresses[0]), after)

        # A server that only solves lets go of the earlier build too.
        with open(f"/proc/{self.servers[1].pid}/task/{self.servers[1].pid}/children") as children:
            [worker] = children.read().split()
        url = self.addresses[1] + SERVICE + "/networkLayers/Route/solve?" + urllib.parse.urlencode(
            {"f": "json", "stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST)})
        status, answer = get_json(url)
        self.assertEqual(status, 200, answer)
        with open(f"/proc/{worker}/maps") as maps:
            self.assertNotIn("(deleted)", "".join(line for line in maps if ".graph" in line))

    def test_the_request_time_limit_cancels_the_solve(self):
        def workers():
            with open(f"/proc/{self.servers[2].pid}/task/{self.servers[2].pid}/children") as children:
                return children.read().split()
        # The server may answer before its worker has started.
        deadline = time.monotonic() + 30
        while not workers() and time.monotonic() < deadline:
            time.sleep(0.05)
        before = workers()
        self.assertTrue(before)
        # Each request goes out in one write, so that the limit is heard by the solve and not by the reading of the
        # request, which could otherwise wait a millisecond for the request's body.
        url = self.addresses[2] + SERVICE + "/networkLayers/Route/solve"
        form = urllib.parse.urlencode({"f": "json", "stops": ";".join(f"{x},{y}" for x, y in WEST_AND_EAST),
                                       "returnDirections": "false"})
        status, _, body = post_in_one_write(url, form.encode(), {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertNotEqual(status, 200, body)
        self.assertNotEqual(status, 408, body)
        self.assertIn("time", json.loads(body)["error"]["message"].lower())
        # Over SOAP the same request is well formed, so its fault is the service's: it may be sent again as it is.
        import zeep
        import zeep.exceptions
        parameters = zeep.Client(self.addresses[0] + SOAP_SERVICE + "?wsdl").service.GetSolverParameters(
            RZLayerName="Route")
        hurried = one_write_soap_client(self.addresses[2] + SOAP_SERVICE + "?wsdl").service
        hurried.GetSolverParameters = lambda RZLayerName: parameters
        with self.assertRaises(zeep.exceptions.Fault) as fault:
            soap_solve(hurried, "Route", {"Stops": WEST_AND_EAST}, {"ReturnDirections": "false"})
        self.assertIn("time", fault.exception.message.lower())
        self.assertEqual(fault.exception.code, "soap:Server")
        # The limit ended the solve, not the worker.
        self.assertEqual(workers(), before)


class RemoteLocateTest(unittest.TestCase):
    """A world server whose index places the region "Streets" on a second server, which serves the town."""

    REGION = "Streets"
    SERVICE = "town"

    @classmethod
    def setUpClass(cls):
        cls.folder = temporary_folder(cls, "travexor-remote-")
        region = os.path.join(cls.folder, "town")
        os.mkdir(region)
        shutil.copytree(os.environ["TRAVEXOR_TOWN"], os.path.join(region, "town.lms"))
        shutil.copy(os.environ["TRAVEXOR_TOWN_TEMPLATE"], region)
        run("CreateNetworkDatasetFromTemplate", "town.xml", "town.lms/main", folder=region)
        run("BuildNetwork", "town.lms/main/Streets_ND", folder=region)
        run("MakeNetworkDatasetLayer", "town.lms/main/Streets_ND", cls.REGION, folder=region)
        cls.log = open_log(cls, os.path.join(cls.folder, "servers.log"))
        cls.region_address = cls.start("region", region, {}, cls.SERVICE)

        # The index covers the town; its connection file names the region's server. The world's own map has a
        # network dataset layer of its own, "Local", and the index.
        cls.world = os.path.join(cls.folder, "world")
        os.makedirs(os.path.join(cls.world, "index.lms"))
        west, south, east, north = 530000, 5210000, 545000, 5230000
        extents = {"type": "FeatureCollection", "features": [{
            "type": "Feature",
            "geometry": {"type": "Polygon",
                         "coordinates": [[[west, south], [west, north], [east, north], [east, south], [west, south]]]},
            "properties": {"RegionName": cls.REGION, "RemoteConnection": "region.json", "RZRouteService": None,
                           "RZClosestFacilityService": None, "RZServiceAreaService": None,
                           "RZOriginDestinationCostMatrixService": None, "RZLocateService": cls.SERVICE,
                           "RANK": 1}}]}
        with open(os.path.join(cls.folder, "extents.geojson"), "w") as file:
            json.dump(extents, file)
        subprocess.run(["ogr2ogr", "-f", "GPKG", "-nln", "Extents", "-a_srs", "EPSG:32632",
                        os.path.join(cls.world, "index.lms", "data.gpkg"), os.path.join(cls.folder, "extents.geojson")],
                       check=True, capture_output=True)
        with open(os.path.join(cls.world, "region.json"), "w") as file:
            json.dump({"url": cls.region_address}, file)
        layers = [{"name": "Local", "class": "{6D1F4B61-8C0E-4A57-9B63-2E7A90C5D311}",
                   "data": {"workspace": os.path.join(region, "town.lms"), "featureDataset": "main",
                            "dataset": "Streets_ND"}},
                  {"name": "Network Dataset Extents", "class": "{E663A651-8AAD-11D0-BEC7-00805F7C4268}",
                   "data": {"relativeWorkspace": "index.lms", "dataset": "Extents"}}]
        with open(os.path.join(cls.world, "map.json"), "w") as file:
            json.dump({"version": 1, "layers": layers}, file)
        cls.keep_cache_files()
        cls.world_address = cls.start("world", cls.world, {"WorldIndex_UsePersistentCache": "true"})

    @classmethod
    def keep_cache_files(cls):
        """Puts cache files beside the index before the world's server starts."""

    @classmethod
    def start(cls, name, project, properties, service=None):
        config_file = os.path.join(cls.folder, f"{name}.json")
        published = {"project": project, "properties": properties}
        if service:
            published["name"] = service
        with open(config_file, "w") as file:
            json.dump({"port": 0, "workers": 1, "services": [published]}, file)
        _, address = start_server(config_file, cls.log, cls.addClassCleanup)
        return address

    def locate(self, address, service, layer):
        features = {"features": [{"geometry": {"x": x, "y": y}, "attributes": {"Label": f"place {i}"}}
                                 for i, (x, y) in enumerate(WEST_AND_EAST)], "spatialReference": {"wkid": 32632}}
        form = urllib.parse.urlencode({"f": "json", "inputLocations": json.dumps(features),
                                       "outputSourceFieldNames": "Name", "returnBarriers": "true"}).encode()
        url = (f"{address}/rest/services/{urllib.parse.quote(service, safe='')}/RZServer/networkLayers/"
               f"{urllib.parse.quote(layer, safe='')}/locate")
        with urllib.request.urlopen(urllib.request.Request(url, data=form), timeout=60) as answer:
            return json.load(answer)

    def test_a_locate_for_the_remote_region_is_answered_by_its_server(self):
        direct = self.locate(self.region_address, self.SERVICE, self.REGION)
        self.assertEqual([row["attributes"]["Status"] for row in direct["outputLocations"]["features"]], [0, 0])
        self.assertIn("Name", direct["outputLocations"]["features"][0]["attributes"])
        # By the region's name, and by the world's name, which the index turns into the region's.
        self.assertEqual(self.locate(self.world_address, "world", self.REGION), direct)
        self.assertEqual(self.locate(self.world_address, "world", "World"), direct)
        # The world's own layer is still located here.
        local = self.locate(self.world_address, "world", "Local")
        self.assertEqual(local["outputLocations"]["features"], direct["outputLocations"]["features"])

    def test_the_listing_shows_the_remote_layer_as_its_server_describes_it(self):
        layer = urllib.parse.quote(self.REGION, safe="")
        service = urllib.parse.quote(self.SERVICE, safe="")
        status, region = get_json(f"{self.region_address}/rest/services/{service}/RZServer/networkLayers/{layer}?f=json")
        self.assertEqual(status, 200, region)
        status, root = get_json(f"{self.world_address}/rest/services/world/RZServer?f=json")
        self.assertEqual(status, 200, root)
        self.assertEqual(root["contents"]["networkDatasetLayers"], ["Local", self.REGION])
        status, listing = get_json(f"{self.world_address}/rest/services/world/RZServer/networkLayers?f=json")
        self.assertEqual([layer["layerName"] for layer in listing["networkLayers"]], ["Local", self.REGION])
        self.assertEqual(listing["networkLayers"][1], region)
        # The description is kept beside the index, and answers from there from now on. Its file is named after the
        # region, with "%" and "/" encoded.
        cache = self.REGION.replace("%", "%25").replace("/", "%2F") + "_LocateServiceDescription.cached"
        with open(os.path.join(self.world, cache)) as file:
            self.assertEqual(json.load(file), region)


class RemoteRegionOfAnOddNameTest(RemoteLocateTest):
    """The same, where the names of the region and of its server's service hold a blank, "#", "%" and a letter beyond
    ASCII, and the region's a "/", which the world's server encodes in the addresses that it asks the region's server
    and in the name of the region's cache file. A part that looks encoded, "%2F" or "%20", is the name's own text, as
    the SOAP operations send the region's name to the region's server too, and as the service is named on its server,
    and is encoded once more."""

    REGION = "Vaduz Süd #1/2 %2F 50%"
    SERVICE = "Town Süd #3 %20 50%"


class RemoteRegionKeptUnderItsOwnNameTest(RemoteLocateTest):
    """A region whose name holds a "%" but no "/", and whose description a file keeps under the name as it stands, as
    such a file was named before "%" was encoded: that file still answers, and no other is written."""

    REGION = "Streets 50%"

    @classmethod
    def keep_cache_files(cls):
        layer = urllib.parse.quote(cls.REGION, safe="")
        status, region = get_json(
            f"{cls.region_address}/rest/services/{cls.SERVICE}/RZServer/networkLayers/{layer}?f=json")
        assert status == 200, region
        cls.kept = dict(region, kept=True)
        with open(os.path.join(cls.world, cls.REGION + "_LocateServiceDescription.cached"), "w") as file:
            json.dump(cls.kept, file)

    def test_the_listing_shows_the_remote_layer_as_its_server_describes_it(self):
        status, listing = get_json(f"{self.world_address}/rest/services/world/RZServer/networkLayers?f=json")
        self.assertEqual(status, 200, listing)
        self.assertEqual(listing["networkLayers"][1], self.kept)
        self.assertEqual(sorted(name for name in os.listdir(self.world) if name.endswith(".cached")),
                         [self.REGION + "_LocateServiceDescription.cached"])


if __name__ == "__main__":
    unittest.main()
