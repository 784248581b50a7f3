#!/usr/bin/env python3
"""Finds a message the private Exim delivered, reads it with Python's email
package as a strict mail client would, reads what Exim logged about it, and
compares both with what the sending side meant.

    mta_check.py MAILDIR MAINLOG MESSAGE_ID LOCAL_PORT EXPECTED_JSON

MESSAGE_ID names the message (without angle brackets); LOCAL_PORT is the
client's end of the connection that carried it, so the log lines of that
session are found among the others. Keys of EXPECTED_JSON that are compared:
from, to, cc (lists of [name, address]), subject, envelope_to (recipients,
any order); header and part defects and the log's complaints must be none.
Prints every difference and exits 1 when there is one.
"""
import glob
import json
import os
import re
import sys
import time
from email import policy
from email.parser import BytesParser

# What Exim says about mail it dislikes; the configuration of scripts/mta.sh
# logs a missing Message-ID and a header syntax error as "warning:".
COMPLAINTS = re.compile(r"warning:|incomplete transaction|syntactically invalid|lost while reading|"
                        r"unexpected disconnection|SMTP protocol error|SMTP syntax error|rejected", re.I)


def find_messages(maildir, message_id, count):
    """The delivered copies of the message (one per recipient), waiting a
    little for deliveries that finish just after the client's send."""
    found = []
    for _ in range(100):
        found = []
        for path in glob.glob(os.path.join(maildir, "new", "*")) + glob.glob(os.path.join(maildir, "cur", "*")):
            with open(path, "rb") as f:
                data = f.read()
            if ("<" + message_id + ">").encode() in data:
                found.append(BytesParser(policy=policy.default).parsebytes(data))
        if len(found) >= count:
            break
        time.sleep(0.1)
    return found


def wait_for_session_end(mainlog, local_port):
    if str(local_port) == "0":
        return
    for _ in range(100):
        with open(mainlog, encoding="utf-8", errors="replace") as f:
            for line in f:
                if ("]:" + str(local_port) + " ") in line and re.search(r"closed by QUIT|lost|disconnect", line):
                    return
        time.sleep(0.1)


def addresses(header):
    if header is None:
        return []
    return [[a.display_name, a.addr_spec] for a in header.addresses]


def log_problems(mainlog, local_port, exim_ids):
    problems = []
    with open(mainlog, encoding="utf-8", errors="replace") as f:
        for line in f:
            ours = ("]:" + str(local_port) + " ") in line or any(i in line for i in exim_ids)
            if ours and COMPLAINTS.search(line):
                problems.append(line.strip())
    return problems


def main():
    maildir, mainlog, message_id, local_port, expected_path = sys.argv[1:6]
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    copies = find_messages(maildir, message_id, len(expected.get("envelope_to", [1])))
    wait_for_session_end(mainlog, local_port)
    problems = []
    if not copies:
        print(f"no message with Message-ID <{message_id}> in {maildir}")
        return 1
    msg = copies[0]
    found = {
        "from": addresses(msg["from"]),
        "to": addresses(msg["to"]),
        "cc": addresses(msg["cc"]),
        "subject": str(msg["subject"]),
        "envelope_to": sorted(str(m["envelope-to"]) for m in copies),
    }
    for key, want in expected.items():
        got = found.get(key)
        if key == "envelope_to":
            want = sorted(want)
        if got != want:
            problems.append(f"{key}:\n  found    {json.dumps(got, ensure_ascii=False)}\n"
                            f"  expected {json.dumps(want, ensure_ascii=False)}")
    defects = [f"{name}: {type(d).__name__}" for name, value in msg.items() for d in getattr(value, "defects", [])]
    defects += [type(d).__name__ for part in msg.walk() for d in part.defects]
    if defects:
        problems.append("defects: " + ", ".join(defects))
    exim_ids = set()
    with open(mainlog, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.search(r" (\S+-\S+-\S+) <= .* id=(\S+)", line)
            if m and m.group(2) == message_id:
                exim_ids.add(m.group(1))
    if not exim_ids:
        problems.append("the log has no arrival of this message")
    for line in log_problems(mainlog, local_port, exim_ids):
        problems.append("log: " + line)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
