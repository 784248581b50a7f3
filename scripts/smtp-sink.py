#!/usr/bin/env python3
"""A mail sink for the demo: an SMTP server on loopback that accepts every
message (any login, any sender, any recipient) and keeps each one as a file,
printing where. Plain SMTP only: the demo's Admin.ini switches TLS off.

    smtp-sink.py PORT DIRECTORY      (PORT 0: any free port, printed)
"""
import os
import socketserver
import sys
import threading

COUNTER = threading.Lock()
state = {"n": 0}


class Session(socketserver.StreamRequestHandler):
    def reply(self, line):
        self.wfile.write((line + "\r\n").encode("ascii"))
        self.wfile.flush()

    def read_line(self):
        line = self.rfile.readline(65536)
        if not line:
            raise EOFError
        return line.rstrip(b"\r\n")

    def handle(self):
        self.reply("220 localhost demo mail sink")
        sender, recipients = None, []
        try:
            while True:
                line = self.read_line()
                verb = line[:4].upper()
                if verb in (b"EHLO",):
                    self.reply("250-localhost")
                    self.reply("250-AUTH LOGIN PLAIN")
                    self.reply("250 8BITMIME")
                elif verb == b"HELO":
                    self.reply("250 localhost")
                elif verb == b"AUTH":
                    words = line.split()
                    if len(words) >= 2 and words[1].upper() == b"LOGIN":
                        if len(words) == 2:
                            self.reply("334 VXNlcm5hbWU6")
                            self.read_line()
                        self.reply("334 UGFzc3dvcmQ6")
                        self.read_line()
                    elif len(words) == 2:  # PLAIN with the credentials to follow
                        self.reply("334 ")
                        self.read_line()
                    self.reply("235 accepted")
                elif verb == b"MAIL":
                    sender, recipients = line[10:].strip(), []
                    self.reply("250 OK")
                elif verb == b"RCPT":
                    recipients.append(line[8:].strip())
                    self.reply("250 OK")
                elif verb == b"DATA":
                    self.reply("354 end with <CRLF>.<CRLF>")
                    body = []
                    while True:
                        data = self.read_line()
                        if data == b".":
                            break
                        body.append(data[1:] if data.startswith(b".") else data)
                    self.save(sender, recipients, b"\r\n".join(body) + b"\r\n")
                    self.reply("250 OK queued")
                elif verb == b"RSET":
                    sender, recipients = None, []
                    self.reply("250 OK")
                elif verb == b"NOOP":
                    self.reply("250 OK")
                elif verb == b"QUIT":
                    self.reply("221 bye")
                    return
                else:
                    self.reply("502 command not implemented")
        except (EOFError, ConnectionError):
            return

    def save(self, sender, recipients, message):
        with COUNTER:
            state["n"] += 1
            n = state["n"]
        path = os.path.join(self.server.directory, "notice-%04d.eml" % n)
        with open(path, "wb") as f:
            f.write(message)
        print("smtp-sink: notice from %s to %s saved as %s"
              % (sender.decode("latin-1") if sender else "?",
                 ", ".join(r.decode("latin-1") for r in recipients), path), flush=True)


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    port, directory = int(sys.argv[1]), sys.argv[2]
    os.makedirs(directory, exist_ok=True)
    # Numbering goes on after the notices of earlier runs.
    taken = [int(n[7:11]) for n in os.listdir(directory) if n.startswith("notice-") and n[7:11].isdigit()]
    state["n"] = max(taken, default=0)
    server = Server(("127.0.0.1", port), Session)
    server.directory = directory
    # Port 0 takes a free port; the line says which (the tests read it).
    print("smtp-sink: listening on 127.0.0.1:%d, notices go to %s" % (server.server_address[1], directory),
          flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
