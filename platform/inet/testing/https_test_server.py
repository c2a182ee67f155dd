#!/usr/bin/env python3
"""Loopback HTTPS server for the tests of the HTTP client and the server clients.

It listens on 127.0.0.1 only, on a port of the system's choice that it writes to --port-file,
and ends by itself after --lifetime seconds or when the process that started it is gone.

What it answers is read from the JSON file --config at every request, so that a test can change
it while the server runs:

  {"routes": [{"match": {"RCM": "41"}, "path": "/map", "response": {...}}, ...],
   "blocks": {"match": {"RCM": "40"}, "dir": "/tmp/x/blocks", "status_header": "OvMap-StatusCode",
              "missing_status": 1003, "delay": 0.0, "key": ["type", "code", "num"]},
   "default": {...}}

A route matches when every query parameter in "match" has the given value (and the path is
"path", when given); the first matching route answers. "blocks" serves the file
"<dir>/<type>_<code>_<num>" for a request with those parameters (the query parameters named by
"key", joined with "_"), with the status header 0 and the file as the body, or the status header
"missing_status" and an empty body when there is no such file. A response:

  {"status": 200, "reason": "OK", "headers": [["Name", "value"], ...],
   "body": "text" | "body_hex": "00ff..." | "body_file": "/path",
   "content_length": "auto" (default) | <number> | null (no header),
   "send_bytes": n            (send only the first n body bytes, then close),
   "delay_before_headers": s, "delay_before_body": s   (seconds, at most 60 each),
   "close": false}

Every request is appended to --log as its request line, its header lines as received, and a
blank line.

With --proxy the server is a plain-TCP HTTP proxy instead: it answers CONNECT to 127.0.0.1,
logs the request line and relays the bytes.
"""

import argparse
import json
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

MAX_DELAY = 60.0
IDLE_SECONDS = 10.0
MAX_LINE = 65536

log_lock = threading.Lock()


def log_request(path, lines):
    with log_lock:
        with open(path, "ab") as f:
            f.write(b"\n".join(lines) + b"\n\n")


def read_line(rfile):
    line = rfile.readline(MAX_LINE + 1)
    if not line or len(line) > MAX_LINE:
        return None
    return line.rstrip(b"\r\n")


def read_head(rfile):
    """The request line and the header lines, raw, or None at the end of the connection."""
    first = read_line(rfile)
    while first == b"":
        first = read_line(rfile)
    if first is None:
        return None
    lines = [first]
    while True:
        line = read_line(rfile)
        if line is None:
            return None
        if line == b"":
            return lines
        lines.append(line)
        if len(lines) > 200:
            return None


def load_config(path):
    try:
        with open(path, "rb") as f:
            return json.loads(f.read().decode("utf-8"))
    except (OSError, ValueError):
        return {}


def body_of(resp):
    if "body_hex" in resp:
        return bytes.fromhex(resp["body_hex"])
    if "body_file" in resp:
        with open(resp["body_file"], "rb") as f:
            return f.read()
    return resp.get("body", "").encode("utf-8")


def pause(seconds):
    time.sleep(min(max(float(seconds), 0.0), MAX_DELAY))


def matches(match, query):
    for key, value in (match or {}).items():
        if query.get(key) != str(value):
            return False
    return True


def choose(config, path, query):
    for route in config.get("routes", []):
        if "path" in route and route["path"] != path:
            continue
        if matches(route.get("match"), query):
            return route.get("response", {})
    blocks = config.get("blocks")
    if blocks and matches(blocks.get("match"), query):
        name = "_".join(query.get(k, "") for k in blocks.get("key", ["type", "code", "num"]))
        header = blocks.get("status_header", "OvMap-StatusCode")
        if blocks.get("delay"):
            pause(blocks["delay"])
        safe = all(c.isalnum() or c == "_" for c in name)
        file = os.path.join(blocks["dir"], name)
        if safe and os.path.isfile(file):
            return {"headers": [[header, "0"]], "body_file": file}
        return {"headers": [[header, str(blocks.get("missing_status", 1003))]], "body": ""}
    return config.get("default", {"status": 404, "reason": "Not Found", "body": ""})


class Handler(socketserver.StreamRequestHandler):
    def setup(self):
        self.request.settimeout(IDLE_SECONDS)
        # A response goes out in more than one write (head, body); without this the second one
        # waits for the client's delayed acknowledgement, and a benchmark would measure that.
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.server.tls is not None:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def handle(self):
        try:
            if self.server.proxy:
                self.handle_proxy()
            else:
                while self.handle_one():
                    pass
        except (OSError, ssl.SSLError, ValueError):
            pass

    def handle_one(self):
        head = read_head(self.rfile)
        if head is None:
            return False
        log_request(self.server.log, head)
        parts = head[0].decode("latin-1").split(" ")
        if len(parts) != 3:
            return False
        target = urllib.parse.urlsplit(parts[1])
        query = dict(urllib.parse.parse_qsl(target.query, keep_blank_values=True))
        resp = choose(load_config(self.server.config), target.path, query)

        body = body_of(resp)
        out = [("HTTP/1.1 %d %s" % (resp.get("status", 200), resp.get("reason", "OK"))).encode()]
        for name, value in resp.get("headers", []):
            out.append(("%s: %s" % (name, value)).encode("latin-1"))
        length = resp.get("content_length", "auto")
        if length == "auto":
            out.append(b"Content-Length: %d" % len(body))
        elif length is not None:
            out.append(b"Content-Length: %d" % int(length))
        close = bool(resp.get("close")) or length is None or "send_bytes" in resp
        if close:
            out.append(b"Connection: close")
        if resp.get("delay_before_headers"):
            pause(resp["delay_before_headers"])
        self.wfile.write(b"\r\n".join(out) + b"\r\n\r\n")
        self.wfile.flush()
        if resp.get("delay_before_body"):
            pause(resp["delay_before_body"])
        if "send_bytes" in resp:
            body = body[: int(resp["send_bytes"])]
        self.wfile.write(body)
        self.wfile.flush()
        return not close

    def handle_proxy(self):
        head = read_head(self.rfile)
        if head is None:
            return
        log_request(self.server.log, head)
        parts = head[0].decode("latin-1").split(" ")
        if len(parts) != 3 or parts[0] != "CONNECT":
            self.wfile.write(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host, _, port = parts[1].rpartition(":")
        if host != "127.0.0.1":
            self.wfile.write(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return
        upstream = socket.create_connection((host, int(port)), timeout=IDLE_SECONDS)
        upstream.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        self.wfile.flush()
        conns = [self.request, upstream]
        deadline = time.monotonic() + MAX_DELAY
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select(conns, [], [], 1.0)
                for c in ready:
                    data = c.recv(65536)
                    if not data:
                        return
                    (upstream if c is self.request else self.request).sendall(data)
        finally:
            upstream.close()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that goes away is no error of the server


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--config", required=True)
    p.add_argument("--port-file", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--lifetime", type=float, default=120.0)
    p.add_argument("--proxy", action="store_true")
    args = p.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.config = args.config
    server.log = args.log
    server.proxy = args.proxy
    server.tls = None
    if not args.proxy:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.tls = ctx

    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)

    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
    thread.start()
    parent = os.getppid()
    end = time.monotonic() + min(args.lifetime, 600.0)
    while time.monotonic() < end and os.getppid() == parent:
        time.sleep(0.1)
    server.shutdown()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
