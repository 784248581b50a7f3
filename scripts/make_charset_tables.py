#!/usr/bin/env python3
"""Writes src/mail/mime/charset_tables.inc: for every single-byte character set
the mail code knows, the UCS-2 value of each byte 0x80..0xFF. Windows-1252 is
not among them: the program's own text helpers (src/core/text.h) hold that
table, and the mail code uses theirs.

The tables are made once from the C library's iconv and kept in the source
tree, so the program can still convert when iconv (or one of its modules) is
missing at run time. Run it again only when a set is added:

    python3 scripts/make_charset_tables.py > src/mail/mime/charset_tables.inc

A byte the set leaves unassigned becomes U+FFFD, as the Windows-1252 table
of the text helpers does for its five holes (0x81, 0x8D, 0x8F, 0x90, 0x9D).
"""
import ctypes
import ctypes.util
import sys

# (enumerator of TMimeChar, name iconv knows the set by)
SETS = [
    ("ISO_8859_1", "ISO-8859-1"), ("ISO_8859_2", "ISO-8859-2"),
    ("ISO_8859_3", "ISO-8859-3"), ("ISO_8859_4", "ISO-8859-4"),
    ("ISO_8859_5", "ISO-8859-5"), ("ISO_8859_6", "ISO-8859-6"),
    ("ISO_8859_7", "ISO-8859-7"), ("ISO_8859_8", "ISO-8859-8"),
    ("ISO_8859_9", "ISO-8859-9"), ("ISO_8859_10", "ISO-8859-10"),
    ("ISO_8859_13", "ISO-8859-13"), ("ISO_8859_14", "ISO-8859-14"),
    ("ISO_8859_15", "ISO-8859-15"),
    ("CP1250", "WINDOWS-1250"), ("CP1251", "WINDOWS-1251"),
    ("CP1253", "WINDOWS-1253"),
    ("CP1254", "WINDOWS-1254"), ("CP1255", "WINDOWS-1255"),
    ("CP1256", "WINDOWS-1256"), ("CP1257", "WINDOWS-1257"),
    ("CP1258", "WINDOWS-1258"),
    ("KOI8_R", "KOI8-R"), ("CP895", None), ("CP852", "CP852"),
    ("CP437", "CP437"), ("CP850", "CP850"), ("CP862", "CP862"), ("CP866", "CP866"),
    ("ISO_8859_16", "ISO-8859-16"), ("ISO_8859_11", "ISO-8859-11"),
    ("KOI8_U", "KOI8-U"), ("KOI8_RU", "KOI8-RU"), ("KOI8_T", "KOI8-T"),
    ("CP737", "CP737"), ("CP775", "CP775"), ("CP855", "CP855"), ("CP856", "CP856"),
    ("CP857", "CP857"), ("CP858", "CP858"), ("CP860", "CP860"), ("CP861", "CP861"),
    ("CP863", "CP863"), ("CP864", "CP864"), ("CP865", "CP865"), ("CP869", "CP869"),
    ("CP874", "WINDOWS-874"), ("CP1046", "IBM1046"), ("CP1124", "IBM1124"),
    ("CP1129", "IBM1129"), ("CP1133", "IBM1133"), ("CP1161", "IBM1161"),
    ("CP1162", "IBM1162"), ("CP1163", "IBM1163"), ("CP921", "IBM921"),
    ("CP922", "IBM922"),
    ("MAC", "MACINTOSH"), ("MAC_CE", "MAC-CENTRALEUROPE"),
    ("MAC_CYRILLIC", "MAC-CYRILLIC"), ("MAC_UKRAINIAN", "MAC-UK"),
    ("MAC_ICELAND", "MAC-IS"), ("MAC_SAMI", "MAC-SAMI"),
    ("HP_ROMAN8", "HP-ROMAN8"), ("HP_ROMAN9", "HP-ROMAN9"), ("DEC_MCS", "DEC-MCS"),
    ("ARMSCII_8", "ARMSCII-8"), ("GEORGIAN_ACADEMY", "GEORGIAN-ACADEMY"),
    ("GEORGIAN_PS", "GEORGIAN-PS"), ("PT154", "PT154"), ("RK1048", "RK1048"),
    ("TIS_620", "TIS-620"), ("MIK", "MIK"), ("WIN_SAMI_2", "WIN-SAMI-2"),
    ("ISO_8859_9E", "ISO-8859-9E"),
    ("CP770", "CP770"), ("CP771", "CP771"), ("CP772", "CP772"), ("CP773", "CP773"),
    ("CP774", "CP774"),
    ("CP1125", "CP1125"),
]

# Czech and Slovak DOS code page, which iconv does not carry: code page 437
# with the national letters in 0x80..0xAD.
KAMENICKY_LETTERS = [
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D,
    0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1,
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA,
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4,
    0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7,
]

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]
FAILED = ctypes.c_size_t(-1).value


def byte_to_ucs2(name, byte):
    cd = libc.iconv_open(b"UCS-2BE", name.encode())
    if cd is None or cd == FAILED:
        sys.exit(f"iconv does not know {name}")
    try:
        src = ctypes.create_string_buffer(bytes([byte]), 1)
        dst = ctypes.create_string_buffer(16)
        inp, inleft = ctypes.c_char_p(ctypes.addressof(src)), ctypes.c_size_t(1)
        outp, outleft = ctypes.c_char_p(ctypes.addressof(dst)), ctypes.c_size_t(16)
        if libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft),
                      ctypes.byref(outp), ctypes.byref(outleft)) == FAILED:
            return 0xFFFD
        # Sets with combining marks hold a letter back until they see what follows.
        libc.iconv(cd, None, None, ctypes.byref(outp), ctypes.byref(outleft))
        out = dst.raw[:16 - outleft.value]
        if len(out) != 2:
            return 0xFFFD
        return out[0] << 8 | out[1]
    finally:
        libc.iconv_close(cd)


def table_of(enum_name, iconv_name):
    if enum_name == "CP895":
        base = [byte_to_ucs2("CP437", b) for b in range(0x80, 0x100)]
        return KAMENICKY_LETTERS + base[len(KAMENICKY_LETTERS):]
    return [byte_to_ucs2(iconv_name, b) for b in range(0x80, 0x100)]


def main():
    print("// Generated by scripts/make_charset_tables.py from the C library's iconv;")
    print("// do not edit by hand. Bytes 0x80..0xFF of each single-byte set as UCS-2,")
    print("// U+FFFD where the set assigns nothing.")
    for enum_name, iconv_name in SETS:
        values = table_of(enum_name, iconv_name)
        print(f"{{TMimeChar::{enum_name}, {{")
        for row in range(0, 128, 8):
            cells = ", ".join(f"0x{v:04X}" for v in values[row:row + 8])
            print(f"    {cells},")
        print("}},")


if __name__ == "__main__":
    main()
