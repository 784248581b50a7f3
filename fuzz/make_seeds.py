#!/usr/bin/env python3
"""Writes seed inputs for db_reply_fuzzer: well-formed server replies the
fuzzer then mutates (a session with a result of several column types, an
error, multiple results, values for the conversions)."""
import os
import struct
import sys


def packet(seq, payload):
    return struct.pack("<I", len(payload))[:3] + bytes([seq]) + payload


def lenenc(b):
    return bytes([len(b)]) + b


def field(name, type_code, length, flags=0, charset=8):
    block = struct.pack("<HIBHB", charset, length, type_code, flags, 0) + b"\0\0"
    return b"".join(lenenc(x) for x in (b"def", b"d", b"t", b"t", name, name)) + lenenc(block)


def row(values):
    return b"".join(b"\xfb" if v is None else lenenc(v) for v in values)


EOF_PKT = b"\xfe\0\0\x02\0"
OK = b"\0\0\0\x02\0\0\0"
GREETING = (b"\x0a5.5.5-10.11.6-MariaDB\0" + b"\x07\0\0\0" + b"abcdefgh\0" + b"\xff\xf7\x08\x02\x00" +
            b"\0" * 13 + b"ijklmnopqrst\0")


# A greeting of a server that offers plugin authentication and names the
# method its scramble is for.
def plugin_greeting(plugin):
    return (b"\x0a8.0.36-fuzz\0" + b"\x07\0\0\0" + b"abcdefgh\0" + b"\xff\xf7\x08\x02\x00" +
            b"\x08\x00\x15" + b"\0" * 10 + b"ijklmnopqrst\0" + plugin + b"\0")


def result(fields, rows, status=2):
    seq = 1
    out = packet(seq, bytes([len(fields)]))
    for f in fields:
        seq += 1
        out += packet(seq, f)
    seq += 1
    out += packet(seq, EOF_PKT)
    for r in rows:
        seq += 1
        out += packet(seq, row(r))
    seq += 1
    out += packet(seq, b"\xfe\0\0" + struct.pack("<H", status))
    return out


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    fields = [field(b"i", 3, 11), field(b"f", 246, 12), field(b"d", 10, 10), field(b"dt", 12, 19),
              field(b"ts", 7, 19), field(b"tm", 11, 10), field(b"s", 253, 40), field(b"b", 1, 1),
              field(b"bl", 252, 65535, 128), field(b"bit", 16, 8)]
    rows = [[b"1", b"12.50", b"2025-01-09", b"2025-01-09 19:30:00", b"2025-01-09 19:30:00", b"-12:30:45",
             b"texto", b"1", b"\0\xff", b"\x05"],
            [None, b"-1e3", b"0000-00-00", b"0000-00-00 00:00:00", None, b"838:59:59", b"", b"0", b"", None]]
    login = packet(0, GREETING) + packet(2, OK)
    seeds = {
        "session": b"\0" + login + result(fields, rows),
        "replies": b"\1" + result(fields, rows),
        "error": b"\1" + packet(1, b"\xff\x15\x04#28000Access denied"),
        "multi": b"\1" + result(fields[:2], rows[:1], 2 | 8)[:-0 or None] + packet(7, OK),
        "multi_error": b"\1" + result(fields[:2], rows[:1], 2 | 8) + packet(7, b"\xff\x7a\x04#42S02Table 'd.x' doesn't exist"),
        "unsigned": b"\1" + result([field(b"u", 8, 20, 32, 63), field(b"bit", 16, 64, 32, 63)],
                                    [[b"18446744073709551615", b"\xff" * 8], [b"9223372036854775808", b"\x80" + b"\0" * 7]]),
        "huge_greeting": b"\0" + b"\xff\xff\xff\0" + b"\x0a" * 70000,
        "old_switch": b"\0" + packet(0, GREETING) + packet(2, b"\xfe") + packet(4, OK),
        "sha2_fast": b"\0" + packet(0, plugin_greeting(b"caching_sha2_password")) + packet(2, b"\x01\x03") +
                     packet(3, OK) + result(fields[:2], rows[:1]),
        "sha2_rsa": b"\0" + packet(0, plugin_greeting(b"caching_sha2_password")) + packet(2, b"\x01\x04") +
                    packet(4, b"\x01-----BEGIN PUBLIC KEY-----\nMFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBAK\n-----END PUBLIC KEY-----\n") +
                    packet(6, OK),
        "switch_native": b"\0" + packet(0, plugin_greeting(b"mysql_native_password")) +
                         packet(2, b"\xfemysql_native_password\0ABCDEFGHIJKLMNOPQRST\0") + packet(4, OK),
        "switch_ed25519": b"\0" + packet(0, plugin_greeting(b"mysql_native_password")) +
                          packet(2, b"\xfeclient_ed25519\0" + b"N" * 32) + packet(4, OK),
        "switch_unknown": b"\0" + packet(0, plugin_greeting(b"mysql_native_password")) +
                          packet(2, b"\xfe" + b"x" * 100 + b"\0data"),
        "float": b"\2" + b"-12.5e+3",
        "float_long": b"\2" + b"0.30000000000000004",
        "time": b"\2" + b"-838:59:59",
        "stamp": b"\2" + b"20250109193015",
    }
    for name, data in seeds.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
