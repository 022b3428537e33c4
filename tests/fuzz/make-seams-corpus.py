#!/usr/bin/env python3
"""Writes the seed corpus of seams_fuzz into tests/fuzz/seams-corpus/.

Each seed is a program in seams_fuzz's input format (see seams_fuzz.cpp)
that puts line breaks, Windows-1252 high bytes or UTF-8 sequences at one of
the places where the code cuts a source. The committed seeds are what this
script writes; run it again after changing the format or the seeds.
"""

import pathlib
import struct

# "4k": the lane runs of kCountLaneRun (4,080 bytes).
SEAMS = {"4k": 0, "16k": 1, "64k": 2, "512k": 3, "1m": 4}
ANCHORS = {"source": 0, "line": 1, "target": 2}
FILLERS = {"x": 0, "ae": 1, "euro": 2}
TOKENS = {
    "crlf": 0, "cr": 1, "lf": 2, "lfcr": 3, "crcr": 4, "crlfcrlf": 5, "crcrlf": 6,
    "crlflf": 7, "bom": 8, "utf8-ae": 9, "utf8-euro": 10, "utf8-emoji": 11,
    "overlong": 18, "surrogate": 21, "cut-euro": 25, "cp1252-ae": 28,
}


def op(kind, arg):
    assert 0 <= arg < 32
    return bytes([arg * 8 + kind])


def literal(data):
    out = b""
    for i in range(0, len(data), 32):
        chunk = data[i:i + 32]
        out += op(0, len(chunk) - 1) + chunk
    return out


def run(byte, count):
    for scale, arg in ((1, 0), (16, 1), (256, 2)):
        if count % scale == 0 and 1 <= count // scale <= 65536:
            return op(1, arg) + bytes([byte]) + struct.pack("<H", count // scale - 1)
    raise ValueError(count)


def pattern(data, times):
    assert 1 <= len(data) <= 8
    return op(2, len(data) - 1) + data + struct.pack("<H", times - 1)


def fill(seam, anchor, offset, filler):
    arg = SEAMS[seam] + 5 * ANCHORS[anchor]
    return op(3, arg) + bytes([offset + 3, filler])


def token(name):
    return op(4, TOKENS[name])


def repeat(length, times):
    return op(6, 0) + struct.pack("<HH", length - 1, times - 1)


def at_seam(seam, anchor, offset, name, filler="x"):
    arg = SEAMS[seam] + 5 * ANCHORS[anchor]
    return op(7, arg) + bytes([offset + 3, TOKENS[name] + 32 * FILLERS[filler]])


LINE_BYTES = b"M\xfcller;K\xf6ln;Stra\xdfe 5;\x80 12,50;\x93Gr\xfc\xdfe\x94\r\n"
UTF8_BYTES = "Müller;Köln;Straße 5;€ 12,50\r\n".encode()
LINE = literal(LINE_BYTES)
UTF8_LINE = literal(UTF8_BYTES)

SEEDS = {}

# CR LF, CR, LF and a high byte at every seam of the source, one byte before,
# on and after it, with text behind.
for seam in SEAMS:
    SEEDS[f"cr-lf-across-{seam}"] = LINE + at_seam(seam, "source", -1, "crlf") + LINE
    SEEDS[f"cr-at-{seam}-then-cr-lf"] = LINE + at_seam(seam, "source", -1, "cr") + LINE
    SEEDS[f"cr-cr-lf-on-{seam}"] = at_seam(seam, "source", -2, "crcrlf", "ae") + LINE
    SEEDS[f"lf-on-{seam}"] = at_seam(seam, "source", 0, "lf", "euro") + LINE

# Sources ending just before, on and after the seam; at 1 MiB the count
# turns to several threads and the automatic count to the chunked scan.
for seam, lines in (("512k", 12500), ("1m", 26000)):
    for offset, name in ((-1, "below"), (0, "on"), (1, "above")):
        SEEDS[f"lines-ending-{name}-{seam}"] = (
            LINE + repeat(len(LINE_BYTES), lines) + fill(seam, "source", offset, ord("x")))
    SEEDS[f"cr-last-on-{seam}"] = LINE + at_seam(seam, "source", -1, "cr")

# Lines cut in pieces: a line whose CR LF falls around a multiple of the
# piece and of the longest view, counted from the line's start.
for seam in ("4k", "16k"):
    for offset in (-1, 0, 1):
        SEEDS[f"line-{seam}{offset:+d}-then-cr-lf"] = (
            LINE + fill(seam, "line", offset, 0xE4) + token("crlf") + LINE)
SEEDS["line-of-4k-pieces-across-512k"] = (
    LINE + run(ord("x"), 600 * 1024) + fill("4k", "line", 0, ord("y")) + token("crlf") + LINE)

# The target's writes: CR LF and three-byte forms where the target reaches
# the write room and the write buffer.
for seam in ("64k", "512k"):
    SEEDS[f"target-cr-lf-across-{seam}"] = (
        LINE + fill(seam, "target", -3, 0x80) + at_seam(seam, "target", -1, "crlf") + LINE)
    SEEDS[f"target-euro-across-{seam}"] = (
        LINE + fill(seam, "target", -1, ord("x")) + token("cp1252-ae") + LINE)

# Many short lines over 1 MiB: every buffer and every piece of the count
# holds line breaks, some cut between CR and LF.
SEEDS["many-lines-over-1m"] = LINE + token("crcrlf") + repeat(len(LINE_BYTES) + 3, 26000) + LINE

# UTF-8 sources: sequences across the blocks of the check and the read
# buffer, well-formed or broken there, and one with the byte-order mark.
for seam in ("64k", "512k"):
    for offset in (-3, -2, -1):
        SEEDS[f"utf8-emoji-across-{seam}{offset:+d}"] = (
            UTF8_LINE + at_seam(seam, "source", offset, "utf8-emoji") + UTF8_LINE)
    SEEDS[f"utf8-euro-cut-on-{seam}"] = UTF8_LINE + at_seam(seam, "source", -2, "cut-euro")
    SEEDS[f"utf8-overlong-on-{seam}"] = (
        UTF8_LINE + at_seam(seam, "source", -1, "overlong") + UTF8_LINE)
    SEEDS[f"utf8-surrogate-on-{seam}"] = (
        UTF8_LINE + at_seam(seam, "source", -1, "surrogate") + UTF8_LINE)
SEEDS["utf8-ascii-then-ae-at-1m"] = at_seam("1m", "source", -1, "utf8-ae")
SEEDS["utf8-lines-over-1m"] = UTF8_LINE + repeat(len(UTF8_BYTES), 40000)
SEEDS["bom-then-cp1252-over-1m"] = token("bom") + LINE + repeat(len(LINE_BYTES), 28000)

# UTF-16: each source is also converted as UTF-16 (see seams_fuzz.cpp), a
# byte at offset i at 2 + 2i. A byte two before a seam lands two before
# twice that seam: a CR there has its LF in the next block, an emoji's
# surrogate pair (byte 81) is cut in two, a lone surrogate (8D) refuses it.
for seam in ("16k", "512k"):
    SEEDS[f"utf16-cr-lf-across-{seam}"] = LINE + at_seam(seam, "source", -2, "crlf") + LINE
    SEEDS[f"utf16-pair-across-{seam}"] = (
        LINE + fill(seam, "source", -2, ord("x")) + literal(b"\x81") + LINE)
SEEDS["utf16-lone-surrogate-at-16k"] = (
    LINE + fill("16k", "source", -1, ord("x")) + literal(b"\x8d") + LINE)
# A source that is UTF-16 itself, of odd length over 1 MiB: refused.
SEEDS["utf16-odd-length-over-1m"] = literal(b"\xff\xfe") + run(ord("a"), 1024 * 1024) + literal(b"\r")


def main():
    folder = pathlib.Path(__file__).resolve().parent / "seams-corpus"
    folder.mkdir(exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, program in sorted(SEEDS.items()):
        (folder / name).write_bytes(program)


if __name__ == "__main__":
    main()
