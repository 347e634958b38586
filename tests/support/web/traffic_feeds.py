"""A traffic vendor's server for the tests: serves the files of a folder. Navteq files ask for a user name and
password; TomTom files carry the API key in their path, /tomtom/REGION/KEY/content.proto. A file is sent
gzip-encoded when the client asks for it, and each request's target is appended to a log for the test to read. A
request with the query hold=SECONDS is answered that much later, as by a slow server."""

import base64
import gzip
import os
import time
import urllib.parse

import serving


def main():
    parser = serving.arguments(__doc__)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--api-key", default="")
    options = parser.parse_args()

    class Handler(serving.Handler):
        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            time.sleep(float(dict(urllib.parse.parse_qsl(url.query)).get("hold", "0")))
            path = url.path.strip("/").split("/")
            if path[0] == "tomtom" and len(path) == 4:
                if path[2] != options.api_key:
                    return self.send(403, b"unknown key")
                path = [path[0], path[1], path[3]]
            elif options.user:
                expected = base64.b64encode(f"{options.user}:{options.password}".encode()).decode()
                if self.headers.get("Authorization") != "Basic " + expected:
                    return self.send(401, b"sign in", [("WWW-Authenticate", 'Basic realm="traffic"')])
            file = os.path.join(options.folder, *path)
            if not os.path.isfile(file):
                return self.send(404, b"no such file")
            with open(file, "rb") as data:
                body = data.read()
            headers = []
            if "gzip" in (self.headers.get("Accept-Encoding") or ""):
                body = gzip.compress(body)
                headers.append(("Content-Encoding", "gzip"))
            self.send(200, body, headers)

        def send(self, status, body, headers=()):
            try:
                super().send(status, body, headers)
            except OSError:
                pass  # a client that gave up waiting

    serving.serve(Handler, options)


if __name__ == "__main__":
    main()
