#!/usr/bin/env python3
"""Serves the page (build/wasm/web by default) on http://localhost:8000/ with
the two headers it needs: brix waits for its input in shared memory, which
browsers give only to a cross-origin isolated page. Any web server that sends
these headers will do.

    python3 web/serve.py [FOLDER] [PORT]
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/wasm/web"
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    server = http.server.ThreadingHTTPServer(("", port), functools.partial(Handler, directory=folder))
    print(f"serving {folder} on http://localhost:{port}/")
    server.serve_forever()


if __name__ == "__main__":
    main()
