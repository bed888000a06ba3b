#!/usr/bin/env python3
"""A loopback HTTPS stand-in for the plug-in image service, run by the tests.

Usage: image_server.py WORKDIR CERTFILE KEYFILE

Listens on 127.0.0.1 on a free port and prints "PORT <n>" on stdout.

POST /kestrum/pluginDb/pluginDb.php
    Appends the raw request body as one line to WORKDIR/posts.log, then answers
    with the reply that WORKDIR/replies.json holds for the request's
    pluginDescription: {"<description>": {"body": "...", "hold": false}}.
    "{port}" in a body stands for this server's port. A reply with "hold" set is
    sent only once WORKDIR/release exists (at most 20 s later). Descriptions
    without an entry get an empty reply.

GET /files/<name>
    Appends the path as one line to WORKDIR/gets.log and serves
    WORKDIR/files/<name> as image/jpeg.

Exits by itself after 60 seconds, so a test that dies leaves nothing running.
"""

import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

ENDPOINT = "/kestrum/pluginDb/pluginDb.php"
LIFETIME_SECONDS = 60
HOLD_LIMIT_SECONDS = 20

work_dir = ""
log_lock = threading.Lock()


def append_line(name, line):
    with log_lock:
        with open(os.path.join(work_dir, name), "a", encoding="utf-8") as log:
            log.write(line + "\n")
            log.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_bytes(self, status, content_type, data):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(min(length, 65536)).decode("utf-8", "replace")

        if self.path != ENDPOINT:
            self.send_bytes(404, "text/plain", b"")
            return

        append_line("posts.log", body)

        fields = urllib.parse.parse_qs(body)
        description = fields.get("pluginDescription", [""])[0]

        try:
            with open(os.path.join(work_dir, "replies.json"), encoding="utf-8") as f:
                replies = json.load(f)
        except OSError:
            replies = {}

        reply = replies.get(description, {})

        if reply.get("hold", False):
            deadline = time.monotonic() + HOLD_LIMIT_SECONDS
            while not os.path.exists(os.path.join(work_dir, "release")) and time.monotonic() < deadline:
                time.sleep(0.02)

        text = reply.get("body", "").replace("{port}", str(self.server.server_address[1]))
        self.send_bytes(200, "text/html", text.encode("utf-8"))

    def do_GET(self):
        append_line("gets.log", self.path)

        name = os.path.basename(urllib.parse.urlparse(self.path).path)
        path = os.path.join(work_dir, "files", name)

        if not self.path.startswith("/files/") or not os.path.isfile(path):
            self.send_bytes(404, "text/plain", b"")
            return

        with open(path, "rb") as f:
            self.send_bytes(200, "image/jpeg", f.read())


def main():
    global work_dir

    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2

    work_dir, cert_file, key_file = sys.argv[1:4]

    # Ends the process even when the test that started it never stops it.
    timer = threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0))
    timer.daemon = True
    timer.start()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_file, key_file)
    server.socket = context.wrap_socket(server.socket, server_side=True)

    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
