#!/usr/bin/env python3
"""Writes seed inputs for smtp_reply_fuzzer: whole server sides of SMTP
sessions the fuzzer then mutates. Each seed starts with the packet-size
pattern byte and the settings byte (bit 0: log in, bit 1: delivery status
notices, bit 2: STARTTLS required)."""
import base64
import os
import sys

GREETING = b"220 mail.example.com ESMTP ready\r\n"
EHLO = (b"250-mail.example.com greets you\r\n250-SIZE 10240000\r\n250-DSN\r\n"
        b"250-AUTH PLAIN LOGIN CRAM-MD5 XOAUTH2\r\n250-ENHANCEDSTATUSCODES\r\n250 8BITMIME\r\n")
TAIL = (b"250 2.1.0 Ok\r\n250 2.1.5 Ok\r\n354 End data with <CR><LF>.<CR><LF>\r\n"
        b"250 2.0.0 Ok: queued as 1\r\n221 2.0.0 Bye\r\n")
CHALLENGE = b"334 " + base64.b64encode(b"<1896.697170952@postoffice.reston.mci.net>") + b"\r\n"

SESSIONS = {
    "plain": (0x00, 0, GREETING + EHLO + TAIL),
    "login-plain": (0x49, 1, GREETING + EHLO + b"235 2.7.0 ok\r\n" + TAIL),
    "login-fallbacks": (0x12, 1, GREETING + EHLO + b"535 no\r\n334 VXNlcm5hbWU6\r\n334 UGFzc3dvcmQ6\r\n"
                        b"535 no\r\n" + CHALLENGE + b"535 no\r\n334 eyJzdGF0dXMiOiI0MDEifQ==\r\n535 no\r\n" + TAIL),
    "dsn": (0x3f, 2, GREETING + EHLO + TAIL),
    "helo": (0x24, 0, GREETING + b"500 5.5.1 what\r\n250 mail.example.com\r\n" + TAIL),
    "no-starttls": (0x01, 5, GREETING + EHLO + TAIL),
    "starttls": (0x09, 4, GREETING + EHLO.replace(b"250 8BITMIME", b"250-8BITMIME\r\n250 STARTTLS") +
                 b"220 2.0.0 go ahead\r\n"),
    "refusals": (0x92, 0, GREETING + EHLO + b"451 4.3.0 later\r\n550 5.1.1 no such user\r\n"
                 b"554 5.7.1 no\r\n500 bye\r\n"),
    "bad-greeting": (0x07, 1, b"554 5.3.2 go away\r\n"),
    "split-line-ends": (0xff, 1, GREETING.replace(b"\r\n", b"\r") + EHLO.replace(b"\r\n", b"\n") +
                        b"235 ok\n\r" + TAIL),
}

out = sys.argv[1] if len(sys.argv) > 1 else "smtp-seeds"
os.makedirs(out, exist_ok=True)
for name, (pattern, settings, body) in SESSIONS.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([pattern, settings]) + body)
