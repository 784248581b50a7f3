#!/usr/bin/env python3
"""An SMTP server we did not write: the standard library's, saving every
message it accepts, for checking that our mail gets through a real server.

    mail_sender_smtp_sink.py DIRECTORY

Prints the port it listens on (127.0.0.1), then serves until it is killed.
Message n is saved as DIRECTORY/n.eml with its envelope in DIRECTORY/n.env
(sender, then one recipient per line). Exits 3 when the server module is
missing from this Python.
"""
import os
import sys
import warnings

warnings.simplefilter("ignore")
try:
    import asyncore
    import smtpd
except ImportError:
    print("no smtpd module", flush=True)
    sys.exit(3)


class Sink(smtpd.SMTPServer):
    count = 0

    def process_message(self, peer, mailfrom, rcpttos, data, **kwargs):
        Sink.count += 1
        base = os.path.join(sys.argv[1], str(Sink.count))
        with open(base + ".env.tmp", "w") as f:
            f.write("\n".join([mailfrom] + rcpttos) + "\n")
        with open(base + ".eml.tmp", "wb") as f:
            f.write(data)
        os.replace(base + ".env.tmp", base + ".env")
        os.replace(base + ".eml.tmp", base + ".eml")


server = Sink(("127.0.0.1", 0), None, decode_data=False)
print(server.socket.getsockname()[1], flush=True)
asyncore.loop()
