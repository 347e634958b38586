"""A portal with a traffic helper service, for the sign-on of traffic feeds. The desktop asks /portal/self; a server
asks /sharing/rest/portals/self and /sharing/rest/generateToken. The helper service's task answers a feed location on
another host, as services behind a proxy do."""

import json
import urllib.parse
from http.server import BaseHTTPRequestHandler

import serving

TASK = "/server/rest/services/Traffic/GPServer/NorthAmericaTrafficFeed/execute"
FEED_LOCATION = "https://internal.example:7443/gis/rest/directories/traffic/feeds"


def main():
    parser = serving.arguments(__doc__)
    parser.add_argument("--without-traffic", action="store_true", help="announce no traffic helper service")
    parser.add_argument("--service-suffix", default="", help="what the helper service's address ends with, as a query")
    options = parser.parse_args()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *args):
            pass

        def do_GET(self):
            self.answer()

        def do_POST(self):
            self.answer()

        def answer(self):
            # The path as it was asked, which the server's own reading rids of a doubled slash at its start.
            url = urllib.parse.urlsplit(self.requestline.split(" ")[1])
            length = int(self.headers.get("Content-Length") or 0)
            fields = dict(urllib.parse.parse_qsl(url.query))
            fields.update(urllib.parse.parse_qsl(self.rfile.read(length).decode()))
            scheme = "https" if options.certificate else "http"
            host = self.headers.get("Host")
            if url.path in ("/portal/self", "/sharing/rest/portals/self"):
                helpers = {} if options.without_traffic else {
                    "trafficData": {"url": f"{scheme}://{host}/server/rest/services/Traffic/GPServer"
                                           + options.service_suffix}}
                return self.send({"helperServices": helpers, "user": {"name": "analyst"}})
            if url.path == "/sharing/rest/generateToken":
                if not fields.get("serverUrl"):
                    return self.send({"error": {"code": 400, "message": "no serverUrl"}})
                return self.send({"token": "generated-for-" + urllib.parse.urlsplit(fields["serverUrl"]).path})
            if url.path == TASK:
                return self.send({"results": [{"paramName": "url", "value": FEED_LOCATION}]})
            self.send({"error": {"code": 404, "message": "no such path"}}, 404)

        def send(self, answer, status=200):
            body = json.dumps(answer).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    serving.serve(Handler, options)


if __name__ == "__main__":
    main()
