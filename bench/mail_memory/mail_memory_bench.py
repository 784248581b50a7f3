#!/usr/bin/env python3
"""Sends one message, a short text body and a large attachment, twice to the
same local SMTP sink: once with nota-mail, once with Python's smtplib and
email package. Each sender runs as a child process of its own, so its peak
resident memory (ru_maxrss) and wall time are its alone. Prints both and the
ratios (nota-mail / smtplib). Standard library only.

    mail_memory_bench.py --tool PATH/nota-mail [--megabytes 20] [--rounds 3]

The sink runs in a process of its own too: it speaks just enough SMTP,
counts the message bytes and throws them away.
"""
import argparse
import os
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

SENDER = r'''
import smtplib, sys
from email.message import EmailMessage
port, path = int(sys.argv[1]), sys.argv[2]
msg = EmailMessage()
msg["From"] = "loja@exemplo.com.br"
msg["To"] = "gerente@exemplo.com.br"
msg["Subject"] = "Cancelamento de Notas"
msg.set_content("Venda 77 cancelada.\n")
with open(path, "rb") as f:
    msg.add_attachment(f.read(), maintype="application", subtype="pdf", filename="nota.pdf")
with smtplib.SMTP("127.0.0.1", port) as s:
    s.send_message(msg)
'''


class SinkHandler(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.wfile.write(text.encode() + b"\r\n")
        self.wfile.flush()

    def handle(self):
        self.reply("220 sink ready")
        while True:
            line = self.rfile.readline(1 << 16)
            if not line:
                return
            verb = line[:4].upper()
            if verb == b"EHLO":
                self.reply("250-sink\r\n250-SIZE 104857600\r\n250 8BITMIME")
            elif verb == b"HELO":
                self.reply("250 sink")
            elif verb == b"DATA":
                self.reply("354 go ahead")
                while True:
                    data = self.rfile.readline(1 << 16)
                    if not data or data == b".\r\n":
                        break
                self.reply("250 queued")
            elif verb == b"QUIT":
                self.reply("221 bye")
                return
            else:
                self.reply("250 ok")


def serve_sink(port_out):
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), SinkHandler)
    server.daemon_threads = True
    os.write(port_out, b"%d\n" % server.server_address[1])
    server.serve_forever()


def run_child(argv):
    """Runs a child to its end; (seconds, peak resident kilobytes, exit status)."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("%s failed (%d): %s" % (argv[0], child.returncode, child.stderr.read().decode(errors="replace")))
    return elapsed, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--megabytes", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    read_end, write_end = os.pipe()
    sink = os.fork()
    if sink == 0:
        os.close(read_end)
        serve_sink(write_end)
        os._exit(0)
    os.close(write_end)
    port = int(os.fdopen(read_end).readline())
    try:
        with tempfile.TemporaryDirectory() as tmp:
            attachment = os.path.join(tmp, "nota.pdf")
            with open(attachment, "wb") as f:
                f.write(os.urandom(args.megabytes << 20))
            text = os.path.join(tmp, "aviso.txt")
            with open(text, "wb") as f:
                f.write(b"Venda 77 cancelada.\r\n")
            ours = [args.tool, "--port", str(port), "--from", "loja@exemplo.com.br", "--to",
                    "gerente@exemplo.com.br", "--subject", "Cancelamento de Notas", "--text", text,
                    "--attach", attachment]
            peer = [sys.executable, "-c", SENDER, str(port), attachment]
            results = {"nota-mail": [], "smtplib": []}
            for _ in range(args.rounds):  # interleaved, so both meet the same machine
                results["nota-mail"].append(run_child(ours))
                results["smtplib"].append(run_child(peer))
    finally:
        os.kill(sink, 15)
        os.waitpid(sink, 0)

    print("sending a %d MB attachment to a local sink, best of %d rounds" % (args.megabytes, args.rounds))
    best = {}
    for name, runs in results.items():
        seconds = min(r[0] for r in runs)
        peak = min(r[1] for r in runs)
        best[name] = (seconds, peak)
        print("  %-10s %8.3f s  %8.1f MB peak" % (name, seconds, peak / 1024))
    ours, peer = best["nota-mail"], best["smtplib"]
    print("ratio nota-mail / smtplib: time %.2f, memory %.2f" % (ours[0] / peer[0], ours[1] / peer[1]))


if __name__ == "__main__":
    main()
