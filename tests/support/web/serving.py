"""What the local test servers share: a quiet HTTP/1.1 handler that sends whole answers, listening on 127.0.0.1 port 0,
TLS with a given certificate, and stopping when the test that started them closes their standard input."""

import argparse
import http.server
import os
import ssl
import sys
import threading

# A server never outlives this, whatever the test does.
LIFETIME_SECONDS = 900


class Handler(http.server.BaseHTTPRequestHandler):
    """Keeps connections open between requests and writes no log of them."""

    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def send(self, status, body, headers=()):
        """Answers with `body` and its length, after the other headers, pairs of name and value."""
        self.send_response(status)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--certificate", help="serve https with this PEM certificate")
    parser.add_argument("--key", help="the certificate's PEM key")
    parser.add_argument("--client-ca", help="ask every client for a certificate issued by one of this PEM file")
    return parser


def serve(handler_class, options):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_class)
    server.daemon_threads = True
    if options.certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.certificate, options.key)
        if options.client_ca:
            context.verify_mode = ssl.CERT_REQUIRED
            context.load_verify_locations(options.client_ca)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"port {server.server_address[1]}", flush=True)

    def stop_when_input_closes():
        try:
            sys.stdin.read()
        finally:
            os._exit(0)

    threading.Thread(target=stop_when_input_closes, daemon=True).start()
    threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0)).start()
    server.serve_forever()
