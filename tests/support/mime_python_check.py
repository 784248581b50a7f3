#!/usr/bin/env python3
"""Reads a message with Python's email package, as a mail client would, and
compares what it finds with what the composing side meant to send.

    mime_python_check.py MESSAGE EXPECTED_JSON

Prints every difference and exits 1 when there is one.
"""
import json
import sys
from email import policy
from email.parser import BytesParser


def structure(part):
    kind = part.get_content_type()
    if part.is_multipart():
        return kind + "(" + ",".join(structure(p) for p in part.iter_parts()) + ")"
    return kind


def addresses(header):
    if header is None:
        return []
    return [[a.display_name, a.addr_spec] for a in header.addresses]


def leaf(part):
    found = {"type": part.get_content_type()}
    if part.get_content_charset():
        found["charset"] = part.get_content_charset()
    if part.get_content_disposition():
        found["disposition"] = part.get_content_disposition()
    if part.get("content-description") is not None:
        found["description"] = str(part["content-description"])
    if part.get_filename():
        found["filename"] = part.get_filename()
    content = part.get_content()
    if isinstance(content, str):
        # Line ends belong to the transport; compare the text itself.
        found["text"] = content.replace("\r\n", "\n")
    else:
        found["bytes_hex"] = content.hex()
    return found


def read(path):
    with open(path, "rb") as f:
        msg = BytesParser(policy=policy.default).parse(f)
    found = {
        "structure": structure(msg),
        "headers": {
            "from": addresses(msg["from"]),
            "to": addresses(msg["to"]),
            "subject": str(msg["subject"]),
            "date": msg["date"].datetime.isoformat() if msg["date"] is not None else None,
            "mime-version": str(msg["mime-version"]),
            "x-mailer": str(msg["x-mailer"]),
        },
        "parts": [leaf(p) for p in msg.walk() if not p.is_multipart()],
        "defects": [type(d).__name__ for p in msg.walk() for d in p.defects],
    }
    return found


def main():
    found = read(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        expected = json.load(f)
    for part in expected.get("parts", []):
        if "text" in part:
            part["text"] = part["text"].replace("\r\n", "\n")
    problems = []

    def differ(where, got, want):
        problems.append(f"{where}:\n  found    {json.dumps(got, ensure_ascii=False)}\n"
                        f"  expected {json.dumps(want, ensure_ascii=False)}")

    for key, want in expected.items():
        got = found.get(key)
        if (key == "headers" and isinstance(got, dict) and isinstance(want, dict)) or \
                (key == "parts" and isinstance(got, list) and isinstance(want, list) and len(got) == len(want)):
            # Name the header or the field of the part that differs; only
            # the headers the expectation names are compared.
            pairs = want.items() if key == "headers" else enumerate(want)
            for name, value in pairs:
                if key == "headers":
                    if got.get(name) != value:
                        differ(f"header {name}", got.get(name), value)
                    continue
                for field in sorted(set(value) | set(got[name])):
                    if got[name].get(field) != value.get(field):
                        differ(f"part {name + 1} ({value.get('type')}) {field}", got[name].get(field),
                               value.get(field))
        elif got != want:
            differ(key, got, want)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
