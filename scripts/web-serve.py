#!/usr/bin/env python3
"""Serves one folder read-only over HTTP: GET and HEAD of its files, nothing above it, no
listings, no uploads. Used by scripts/web --serve and the browser test."""

import argparse
import functools
import http.server
import sys


class ReadOnlyHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def list_directory(self, path):
        self.send_error(404, "no listings")
        return None

    def do_POST(self):
        self.send_error(405, "read-only")

    do_PUT = do_DELETE = do_PATCH = do_POST

    def log_message(self, format, *args):
        if self.server.quiet:
            return
        super().log_message(format, *args)


def make_server(folder, host, port, quiet=False):
    handler = functools.partial(ReadOnlyHandler, directory=folder)
    server = http.server.ThreadingHTTPServer((host, port), handler)
    server.quiet = quiet
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    server = make_server(args.folder, args.host, args.port)
    print(f"web: serving {args.folder} read-only at http://{args.host}:{server.server_port}/",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
