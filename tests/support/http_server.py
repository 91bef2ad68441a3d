#!/usr/bin/env python3
"""A loopback HTTP server for the download tests and benchmarks.

Started as `http_server.py [--root DIR] [--port N] [--tls CERT KEY]`; binds 127.0.0.1 and prints
"PORT <n>" on its first line once it listens (port 0 picks a free one). It ends
on SIGTERM, and with --exit-with-stdin also when its standard input closes.

Paths (<name> is any last segment, so that an address can end as a test needs):
  /<path>                         the file <path> below --root (query dropped,
                                  percent escapes decoded), else 404
  /status/<code>/<name>           that status, with a short body
  /redirect/<path>                302 to /<path>
  /redirect-to/<location>/<name>  302 to <location> (percent-encoded in the path)
  /bytes/<n>/<name>               n bytes of a fixed pattern, at full speed
  /slow/<n>/<name>                n bytes in 64 KiB pieces, 50 ms apart
  /cut/<n>/<name>                 announces n bytes, sends half, closes the connection
  /stall/<n>/<name>               announces n bytes, sends half, then sends nothing more
  /silent/<name>                  reads the request and never answers
"""

import argparse
import os
import signal
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PIECE = 1 << 20
_pattern = bytes(range(256)) * (PIECE // 256)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = None
    stop = threading.Event()

    def log_message(self, fmt, *args):
        pass

    def head(self, status, length, content_type="application/octet-stream", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(length))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()

    def send_pattern(self, n, piece=PIECE, pause=0.0):
        """n bytes of 0, 1, ..., 255, 0, 1, ... (byte i is i % 256)."""
        sent = 0
        while sent < n:
            take = min(piece, n - sent)  # pieces are whole multiples of 256
            self.wfile.write(_pattern[:take])
            sent += take
            if pause:
                self.wfile.flush()
                time.sleep(pause)

    def hold(self):
        """Keeps the connection open, sending nothing, until the client goes or the server ends."""
        self.wfile.flush()
        self.connection.settimeout(0.2)
        while not self.stop.is_set():
            try:
                if not self.connection.recv(4096):
                    break
            except socket.timeout:
                continue
            except OSError:
                break
        self.close_connection = True

    def do_GET(self):
        raw = urllib.parse.urlsplit(self.path).path
        parts = raw.split("/")[1:]
        kind = parts[0] if parts else ""
        try:
            if kind == "status" and len(parts) >= 2:
                body = b"status %s\n" % parts[1].encode()
                self.head(int(parts[1]), len(body), "text/plain")
                self.wfile.write(body)
            elif kind == "redirect" and len(parts) >= 2:
                self.head(302, 0, extra=[("Location", "/" + "/".join(parts[1:]))])
            elif kind == "redirect-to" and len(parts) >= 2:
                self.head(302, 0, extra=[("Location", urllib.parse.unquote(parts[1]))])
            elif kind == "bytes" and len(parts) >= 2:
                n = int(parts[1])
                self.head(200, n)
                self.send_pattern(n)
            elif kind == "slow" and len(parts) >= 2:
                n = int(parts[1])
                self.head(200, n)
                self.send_pattern(n, 64 << 10, 0.05)
            elif kind in ("cut", "stall") and len(parts) >= 2:
                n = int(parts[1])
                self.head(200, n)
                self.send_pattern(n // 2)
                if kind == "cut":
                    self.wfile.flush()
                    self.connection.shutdown(socket.SHUT_RDWR)
                    self.close_connection = True
                else:
                    self.hold()
            elif kind == "silent":
                self.hold()
            else:
                self.send_file(urllib.parse.unquote(raw).lstrip("/"))
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def send_file(self, relative):
        path = os.path.realpath(os.path.join(self.root or "/nonexistent", relative))
        inside = self.root and path.startswith(os.path.realpath(self.root) + os.sep)
        if not inside or not os.path.isfile(path):
            body = b"not found\n"
            self.head(404, len(body), "text/plain")
            self.wfile.write(body)
            return
        size = os.path.getsize(path)
        self.head(200, size)
        with open(path, "rb") as f:
            while True:
                piece = f.read(PIECE)
                if not piece:
                    break
                self.wfile.write(piece)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--exit-with-stdin", action="store_true")
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), help="serve https with this certificate and key")
    args = ap.parse_args()
    Handler.root = os.path.realpath(args.root) if args.root else None
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.tls:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*args.tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)

    def stop(*_):
        Handler.stop.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if args.exit_with_stdin:  # ends with a parent that holds the other end of a pipe
        threading.Thread(target=lambda: (sys.stdin.read(), stop()), daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
