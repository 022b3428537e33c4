#!/usr/bin/env python3
"""Draws the maker's logo, the banner and the program icon of Zeichenfluss.

Needs ImageMagick (`convert`) and the DejaVu fonts; the build does not run
this script, it uses the committed pictures. Run it from anywhere:

    python3 resources/make-pictures.py

Writes into resources/pictures/:
  logo.jpg          250 x 58, the maker's logo (splash window)
  banner.jpg        600 x 155, the logo as a banner (information window)
  zeichenfluss.png  16 x 16, 24-bit RGB, the program icon (windows, desktop)
  zeichenfluss.ico  the same image as the one icon of a Windows icon group
"""

import pathlib
import struct
import subprocess

OUT = pathlib.Path(__file__).resolve().parent / "pictures"

TEAL = "#136f7d"
TEAL_DARK = "#0b4650"
ORANGE = "#f29a2e"
INK = "#1d3a40"
GREY = "#5f6b6d"


def symbol(x, y, size, square, letter):
    """Draw commands for the maker's symbol: a rounded square carrying a T
    over an orange bar, on a 16-unit grid so that it stays sharp at 16 px."""
    u = size / 16.0

    def box(x0, y0, x1, y1):
        # Grid cells x0..x1, y0..y1 inclusive.
        return (f"rectangle {x + x0 * u:.2f},{y + y0 * u:.2f} "
                f"{x + (x1 + 1) * u - 1:.2f},{y + (y1 + 1) * u - 1:.2f}")

    radius = 3 * u
    return [
        "-fill", square,
        "-draw", f"roundrectangle {x:.2f},{y:.2f} {x + size - 1:.2f},{y + size - 1:.2f} "
                 f"{radius:.2f},{radius:.2f}",
        "-fill", letter, "-draw", box(3, 3, 12, 5), "-draw", box(6, 3, 9, 10),
        "-fill", ORANGE, "-draw", box(3, 12, 12, 13),
    ]


def convert(args, target):
    subprocess.run(["convert", *args, "-strip", "-type", "TrueColor", *target], check=True)


def logo():
    convert(["-size", "250x58", "xc:white", *symbol(5, 5, 48, TEAL, "white"),
             "-font", "DejaVu-Sans-Bold", "-pointsize", "30", "-fill", INK,
             "-annotate", "+62+34", "Talvena",
             "-font", "DejaVu-Sans", "-pointsize", "11", "-fill", GREY,
             "-annotate", "+63+50", "Software für den Datenimport"],
            ["-quality", "92", f"jpeg:{OUT / 'logo.jpg'}"])


def banner():
    convert(["-size", "155x600", f"gradient:{TEAL}-{TEAL_DARK}", "-rotate", "-90",
             *symbol(24, 22, 112, "white", TEAL),
             "-font", "DejaVu-Sans-Bold", "-pointsize", "60", "-fill", "white",
             "-annotate", "+162+88", "Talvena",
             "-font", "DejaVu-Sans", "-pointsize", "19", "-fill", "#d9eef1",
             "-annotate", "+165+124", "Software für den Datenimport"],
            ["-quality", "92", f"jpeg:{OUT / 'banner.jpg'}"])


def icon():
    png = OUT / "zeichenfluss.png"
    # White behind the rounded corners: the icon has no transparent pixels.
    convert(["-size", "16x16", "xc:white", *symbol(0, 0, 16, TEAL, "white"),
             "-alpha", "off"], [f"PNG24:{png}"])
    ppm = subprocess.run(["convert", str(png), "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    # P6 header: magic, width, height, maxval, one whitespace byte.
    fields = ppm.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    assert (width, height) == (16, 16) and len(pixels) == 16 * 16 * 3

    # One 24-bit image in an icon group: BITMAPINFOHEADER of double height
    # (colour rows, then the AND mask), rows bottom-up in BGR order.
    rows = []
    for row in reversed(range(16)):
        line = pixels[row * 48:(row + 1) * 48]
        rows.append(b"".join(line[i:i + 3][::-1] for i in range(0, 48, 3)))
    xor = b"".join(rows)
    mask = bytes(4 * 16)  # all opaque; each row padded to 32 bits
    header = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 24, len(image), 6 + 16)
    (OUT / "zeichenfluss.ico").write_bytes(directory + entry + image)


if __name__ == "__main__":
    OUT.mkdir(exist_ok=True)
    logo()
    banner()
    icon()
