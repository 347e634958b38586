"""A server whose paths each show one behaviour that an HTTP client must cope with."""

import gzip
import json
import time
import urllib.parse

import serving


class Handler(serving.Handler):
    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def answer(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        name = url.path.strip("/").split("/")
        action = getattr(self, "path_" + name[0].replace("-", "_"), None)
        if action is None:
            return self.send(404, b"no such path")
        action(name[1:], query, body)

    def path_echo(self, rest, query, body):
        echoed = {
            "method": self.command,
            "target": self.path,
            "headers": {key.lower(): value for key, value in self.headers.items()},
            "body": body.decode("latin-1"),
            "client_certificate": bool(getattr(self.connection, "getpeercert", lambda: None)()),
        }
        self.send(200, json.dumps(echoed).encode(), [("Content-Type", "application/json")])

    def path_status(self, rest, query, body):
        self.send(int(rest[0]), b"status " + rest[0].encode())

    def path_gzip(self, rest, query, body):
        data = gzip.compress(b"x" * int(query.get("size", "1000")))
        if query.get("cut"):
            data = data[: len(data) // 2]
        self.send(200, data, [("Content-Encoding", query.get("encoding", "GZip"))])

    def path_big(self, rest, query, body):
        self.send(200, b"y" * int(query["size"]))

    def path_chunked(self, rest, query, body):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for piece in (b"first ", b"second ", b"third"):
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        self.wfile.write(b"0\r\n\r\n")

    def path_slow(self, rest, query, body):
        time.sleep(int(query.get("ms", "5000")) / 1000)
        self.send(200, b"late")

    def path_stall(self, rest, query, body):
        self.send_response(200)
        self.send_header("Content-Length", "100")
        self.end_headers()
        self.wfile.write(b"a" * 10)
        self.wfile.flush()
        time.sleep(int(query.get("ms", "5000")) / 1000)

    def path_drip(self, rest, query, body):
        count = int(query.get("bytes", "10"))
        self.send_response(200)
        self.send_header("Content-Length", str(count))
        self.end_headers()
        for _ in range(count):
            self.wfile.write(b"d")
            self.wfile.flush()
            time.sleep(int(query.get("ms", "500")) / 1000)

    def path_long_chunk_line(self, rest, query, body):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            self.wfile.write(b"1;" + b"e" * int(query.get("size", "1000000")) + b"\r\nx\r\n0\r\n\r\n")
        except OSError:
            pass  # the client gave up on it
        self.close_connection = True

    def path_truncated(self, rest, query, body):
        self.send_response(200)
        self.send_header("Content-Length", "100")
        self.end_headers()
        self.wfile.write(b"a" * 10)
        self.wfile.flush()
        self.close_connection = True

    def path_hang_up(self, rest, query, body):
        self.close_connection = True

    def path_until_close(self, rest, query, body):
        self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nthe body ends with the connection")
        self.close_connection = True

    def path_garbage(self, rest, query, body):
        self.wfile.write(b"this is no http\r\n\r\n")
        self.close_connection = True


if __name__ == "__main__":
    serving.serve(Handler, serving.arguments(__doc__).parse_args())
