#!/usr/bin/env python3
"""Writes a CRM-like CSV export in Windows-1252 for the benchmarks.

Semicolon-separated records of about 100 bytes, a few percent empty lines,
umlauts, ß, € and typographic quotes. The same seed gives the same file.
With --lf-only the lines end in LF alone, so the whole file holds no CR and
the converter sees one single line. --kind ascii writes the same records
spelt in ASCII alone; --kind high writes the bytes 0x80-0xFF over and over,
without any line end: one single line of nothing but high bytes. --kind
short writes shorter records of about 80 bytes with exactly five high
bytes each and an empty line after every 50 records. --kind utf16 writes the
records of the CRM export as a spreadsheet's "Unicode text" does: UTF-16
little-endian behind the byte-order mark FF FE, the same size in bytes.
"""

import argparse
import random
import sys

FIRST = ["Jürgen", "Anna", "Björn", "Sören", "Käthe", "Maria", "Thomas", "Özlem", "Jörg",
         "Claudia", "Stefan", "Ute", "Günter", "Renée", "Sabine", "Peter", "Hans-Jürgen"]
LAST = ["Müller", "Schäfer", "Weiß", "Köhler", "Böhm", "Jäger", "Krämer", "Schröder",
        "Hübner", "Schmidt", "Meier", "Becker", "Wagner", "Groß", "Fischer", "Lehmann"]
COMPANY = ["Bäckerei Schön", "Müller & Söhne GmbH", "Autohaus Lüders KG", "Weber AG",
           "Druckerei Gräf", "Praxis Dr. Vogel", "Stadtwerke Süd", "Hofmann IT", ""]
STREET = ["Hauptstraße", "Bahnhofstraße", "Am Mühlbach", "Lindenallee", "Gartenweg",
          "Schloßplatz", "Kirchgasse", "Rosenstraße", "Industriestraße"]
CITY = ["München", "Köln", "Düsseldorf", "Nürnberg", "Lübeck", "Göttingen", "Berlin",
        "Hamburg", "Würzburg", "Saarbrücken", "Stuttgart", "Bremen", "Fürth"]
NOTE = ["„Stammkunde“", "‚VIP‘", "Rückruf erbeten – vormittags", "Newsletter: ja",
        "Rabatt 5 %", "", "", "Zahlung per Überweisung", "»Messekontakt«", "Lieferung frei Haus…"]

POOL_LINES = 20_000   # distinct records to draw from
EMPTY_SHARE = 0.03    # share of empty lines
BLOCK_LINES = 65_536  # records drawn and written at a time


def record(rng: random.Random, number: int) -> bytes:
    first, last = rng.choice(FIRST), rng.choice(LAST)
    euro = f"{rng.randrange(0, 99_999):,}".replace(",", ".")
    fields = [
        str(number),
        rng.choice(["Herr", "Frau", "Divers"]),
        first,
        last,
        rng.choice(COMPANY),
        f"{rng.choice(STREET)} {rng.randrange(1, 200)}",
        f"{rng.randrange(1000, 99999):05d}",
        rng.choice(CITY),
        f"+49 {rng.randrange(30, 999)} {rng.randrange(100000, 9999999)}",
        f"{euro},{rng.randrange(100):02d} €",
        rng.choice(NOTE),
    ]
    return ";".join(fields).encode("cp1252")


ASCII_SPELLING = str.maketrans({"ä": "ae", "ö": "oe", "ü": "ue", "Ä": "Ae", "Ö": "Oe",
                                "Ü": "Ue", "ß": "ss", "é": "e", "€": "EUR", "„": '"',
                                "“": '"', "‚": "'", "‘": "'", "»": '"', "«": '"', "–": "-",
                                "…": "..."})


def write_high(path: str, budget: int) -> int:
    block = bytes(range(0x80, 0x100)) * 4096
    written = 0
    with open(path, "wb") as out:
        while written < budget:
            chunk = block[: budget - written]
            out.write(chunk)
            written += len(chunk)
    print(f"{path}: {written / 2**20:.1f} MiB, one line of the bytes 0x80-0xFF", file=sys.stderr)
    return 0


SHORT_HIGH = "äöüÄÖÜß€é„“"
SHORT_EVERY = 50      # an empty line after this many records
SHORT_LENGTH = 80     # bytes of a short record with its CR LF


def short_record(rng: random.Random, number: int) -> bytes:
    first = rng.choice(FIRST).translate(ASCII_SPELLING)
    last = rng.choice(LAST).translate(ASCII_SPELLING)
    text = ";".join([str(number), rng.choice(["Herr", "Frau"]), first, last,
                     f"{rng.choice(STREET).translate(ASCII_SPELLING)} {rng.randrange(1, 200)}",
                     f"{rng.randrange(1000, 99999):05d}",
                     rng.choice(CITY).translate(ASCII_SPELLING)])
    text = (text + ";" + "x" * SHORT_LENGTH)[:SHORT_LENGTH - 2]
    chars = list(text)
    # Five high bytes, each taking the place of a letter: every Windows-1252
    # character is one byte, so the length stays.
    for at in rng.sample([i for i, c in enumerate(chars) if c.isalpha()], 5):
        chars[at] = rng.choice(SHORT_HIGH)
    return "".join(chars).encode("cp1252")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", help="file to write (replaced)")
    parser.add_argument("--size-mib", type=float, default=256, help="size in MiB (default 256)")
    parser.add_argument("--lf-only", action="store_true", help="end lines in LF, never CR")
    parser.add_argument("--kind", choices=["crm", "ascii", "high", "short", "utf16"],
                        default="crm")
    parser.add_argument("--seed", type=int, default=1252)
    args = parser.parse_args()
    if args.kind == "high":
        return write_high(args.output, int(args.size_mib * 1024 * 1024))

    rng = random.Random(args.seed)
    if args.kind == "short":
        pool = [b"" if i % (SHORT_EVERY + 1) == SHORT_EVERY else short_record(rng, 100_000 + i)
                for i in range(POOL_LINES)]
    else:
        pool = [b"" if rng.random() < EMPTY_SHARE else record(rng, 100_000 + i)
                for i in range(POOL_LINES)]
    if args.kind == "ascii":
        pool = [line.decode("cp1252").translate(ASCII_SPELLING).encode("ascii") for line in pool]
    end = b"\n" if args.lf_only else b"\r\n"
    high = bytes(range(0x80, 0x100))
    budget = int(args.size_mib * 1024 * 1024)
    written = lines = empty = high_bytes = 0
    utf16 = args.kind == "utf16"
    if utf16:
        # The records as text, each character two bytes.
        pool = [line.decode("cp1252").encode("utf-16-le") for line in pool]
        end = end.decode("ascii").encode("utf-16-le")
        high = None

    with open(args.output, "wb") as out:
        if utf16:
            out.write(b"\xff\xfe")
            written = 2
        while written < budget:
            block = rng.choices(pool, k=BLOCK_LINES)
            chunk = end.join(block) + end
            last = written + len(chunk) > budget
            if last:
                # Whole lines only, so the file always ends with a line end.
                cut = chunk.rfind(end, 0, budget - written)
                chunk = chunk[: cut + len(end)] if cut >= 0 else b""
            out.write(chunk)
            n = chunk.count(end)
            written += len(chunk)
            lines += n
            empty += block[:n].count(b"")
            if high is not None:
                high_bytes += len(chunk) - len(chunk.translate(None, high))
            if last:
                break

    print(f"{args.output}: {written / 2**20:.1f} MiB, {lines} lines "
          f"({100 * empty / max(lines, 1):.1f} % empty), "
          + ("UTF-16LE, " if utf16 else f"{100 * high_bytes / max(written, 1):.1f} % bytes >= 0x80, ")
          + f"{'LF' if args.lf_only else 'CR LF'} line ends", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
