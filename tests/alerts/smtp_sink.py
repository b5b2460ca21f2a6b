#!/usr/bin/python3
"""An SMTP server for the tests, on 127.0.0.1: every accepted message is written to DIR as
<n>.eml. --tls CERT KEY offers STARTTLS and requires it before MAIL. --silent takes
connections and never answers (a server that hangs). Prints "ready" when it listens."""
import argparse
import asyncio
import os
import socket
import ssl
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()

    if args.silent:
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.bind(("127.0.0.1", args.port))
        server.listen(64)
        print("ready", flush=True)
        held = []
        while True:
            connection, _ = server.accept()
            held.append(connection)

    import logging
    from aiosmtpd.controller import Controller

    # A refused handshake is what some tests expect; its traceback would only be noise.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    class Sink:
        def __init__(self):
            self.count = 0

        async def handle_DATA(self, server, session, envelope):
            self.count += 1
            path = os.path.join(args.dir, "%d.eml" % self.count)
            with open(path + ".part", "wb") as f:
                f.write(b"X-Rcpt-To: " + ", ".join(envelope.rcpt_tos).encode() + b"\r\n")
                f.write(b"X-Tls: " + (b"yes" if session.ssl else b"no") + b"\r\n")
                f.write(envelope.original_content)
            os.rename(path + ".part", path)
            return "250 OK"

    context = None
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])
    controller = Controller(Sink(), hostname="127.0.0.1", port=args.port,
                            tls_context=context, require_starttls=context is not None)
    controller.start()
    print("ready", flush=True)
    try:
        sys.stdin.read()  # ends when the test closes our input or stops us
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
