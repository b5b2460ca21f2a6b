#!/usr/bin/python3
"""An HTTP receiver for the tests, on 127.0.0.1: every POST is written to DIR as <n>.json
(its body) and <n>.headers, and answered 200. Prints "ready" when it listens."""
import argparse
import http.server
import os


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    count = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            count[0] += 1
            base = os.path.join(args.dir, "%d" % count[0])
            with open(base + ".headers", "w") as f:
                f.write(self.path + "\n" + str(self.headers))
            with open(base + ".part", "wb") as f:
                f.write(body)
            os.rename(base + ".part", base + ".json")
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")

        def log_message(self, *_):
            pass

    server = http.server.HTTPServer(("127.0.0.1", args.port), Handler)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
