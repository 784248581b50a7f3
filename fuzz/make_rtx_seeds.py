#!/usr/bin/env python3
"""Writes a few saved reports (.RTX) as seeds for rtx_reader_fuzzer."""
import os
import sys

HEAD = ("<< TextPrinter 3.0 - Quorvent Inform\xe1tica >>\r\n"
        "<< ESTE  ARQUIVO N\xc3O DEVE SER EDITADO >>\r\n").encode("cp1252")


def report(entries, lines=66, columns=80, count=None, title="Cupom", size="F10", styles=""):
    count = len(entries) if count is None else count
    body = "%06d\r\n%s\r\n%06d\r\n%06d\r\n6\r\n%s\r\n%s\r\n" % (count, title, lines, columns, size, styles)
    return HEAD + body.encode("cp1252") + b"".join(e.encode("cp1252") + b"\r\n" for e in entries)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "seeds"
    os.makedirs(out, exist_ok=True)
    seeds = {
        "empty.rtx": report([]),
        "receipt.rtx": report(["0001001001016TCANCELAMENTO", "0001002005018TTOTAL", "0001003001016Ba-b",
                               "0001004001016C27 64", "0002001001016Tfim"]),
        "short.rtx": report(["0001001001016Tx"], count=3),
        "styles.rtx": report(["0001001001128Tmi\xfado"], size="F20", styles="NIS", lines=999, columns=999),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
