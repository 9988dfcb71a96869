#!/usr/bin/env python3
"""Results collector for the shell's end-to-end tests: the fixture page posts JSON reports here
(another loopback port); each report is appended as one line to the output file."""
import argparse
import http.server
import sys


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=1499)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        def _cors(self) -> None:
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Access-Control-Allow-Headers", "*")
            self.send_header("Content-Length", "0")

        def do_OPTIONS(self) -> None:  # noqa: N802
            self.send_response(204)
            self._cors()
            self.end_headers()

        def do_POST(self) -> None:  # noqa: N802
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8", "replace").replace("\n", " ")
            with open(args.out, "a", encoding="utf-8") as f:
                f.write(body + "\n")
            self.send_response(204)
            self._cors()
            self.end_headers()

        def log_message(self, *a) -> None:  # quiet
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print(f"collector: listening on 127.0.0.1:{args.port}", file=sys.stderr, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
