"""Serves a folder on 127.0.0.1 with the headers that make its pages
cross-origin isolated (so that their wasm modules may use threads), until
stopped. scripts/serve-web runs it; the web tests start it on a free port.

    python3 site_server.py FOLDER PORT [--isolated|--not-isolated]

Port 0 takes a free port; the port taken is printed as "serving PORT" once
the server listens.
"""
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
    }

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def serve(folder, port, isolated=True):
    handler = functools.partial(type("Handler", (SiteHandler,), {"isolated": isolated}), directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    return server


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: site_server.py FOLDER PORT [--isolated|--not-isolated]")
    isolated = "--not-isolated" not in sys.argv[3:]
    server = serve(sys.argv[1], int(sys.argv[2]), isolated)
    print(f"serving {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()


if __name__ == "__main__":
    main()
