#!/usr/bin/python3
"""Prints what a test checks of a mail file as UTF-8 lines: the decoded Subject, Date,
Message-ID, To, the envelope's recipients and TLS, then the decoded body."""
import email
import email.header
import email.policy
import sys

with open(sys.argv[1], "rb") as f:
    raw = f.read()
message = email.message_from_bytes(raw, policy=email.policy.default)
out = []
out.append("Subject: " + str(email.header.make_header(email.header.decode_header(
    message.get("Subject", "", )))))
for name in ("Date", "Message-ID", "To", "X-Rcpt-To", "X-Tls"):
    out.append("%s: %s" % (name, message.get(name, "")))
out.append("")
out.append(message.get_content())
sys.stdout.buffer.write("\n".join(out).encode("utf-8"))
