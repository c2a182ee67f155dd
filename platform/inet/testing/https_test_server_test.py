#!/usr/bin/env python3
"""Checks of the loopback test server itself: its connections send without delay (TCP_NODELAY),
so that a response written in pieces reaches the client at once."""

import json
import os
import socket
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import https_test_server as server_module  # noqa: E402


class Recording(server_module.Handler):
    """The server's handler, noting the option of each connection it serves."""

    seen = []

    def handle(self):
        Recording.seen.append(self.request.getsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY))
        super().handle()


class NoDelay(unittest.TestCase):
    def test_connections_send_without_delay(self):
        with tempfile.TemporaryDirectory() as d:
            config = os.path.join(d, "config.json")
            with open(config, "w") as f:
                json.dump({"default": {"body": "pong", "close": True}}, f)
            srv = server_module.Server(("127.0.0.1", 0), Recording)
            srv.config, srv.log, srv.proxy, srv.tls = config, os.path.join(d, "log"), False, None
            thread = threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
            thread.start()
            try:
                with socket.create_connection(srv.server_address, timeout=10) as c:
                    c.sendall(b"GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                    answer = b""
                    while True:
                        part = c.recv(4096)
                        if not part:
                            break
                        answer += part
            finally:
                srv.shutdown()
                srv.server_close()
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK\r\n"), answer)
        self.assertTrue(answer.endswith(b"\r\n\r\npong"), answer)
        self.assertEqual(len(Recording.seen), 1)
        self.assertNotEqual(Recording.seen[0], 0)


if __name__ == "__main__":
    unittest.main()
