#!/usr/bin/env python3
"""Draws the maker's logo, the banner and the program icon of Zeichenfluss.

Needs ImageMagick (`convert`) and the DejaVu fonts; the build does not run
this script, it uses the committed pictures. Run it from anywhere:

    python3 resources/make-pictures.py

Writes into resources/pictures/:
  logo.jpg          250 x 58, the maker's logo (splash window)
  banner.jpg        600 x 155, the logo as a banner (information window)
  zeichenfluss.png  16 x 16, 24-bit RGB, the program icon (windows, desktop)
  zeichenfluss.ico  the Windows icon group of the executables: that image
                    first, then the icon at 32, 48 and 256 px (see
                    windows_icon_group)
  icons/zeichenfluss-N.png  the icon for desktops at N = 32, 48, 64, 128 and
                    256 px, with transparent corners
  icons/zeichenfluss.svg    the same as a scalable picture
  logo-Fx.png, banner-Fx.png, zeichenfluss-Fx.png  the same three pictures
                    drawn afresh for screens scaled by F = 1.5 and 2, which
                    the windows pick by the screen's scale; PNG, so that the
                    words in them stay crisp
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


def shapes(square, letter):
    """The maker's symbol on a 16-unit grid, so that it stays sharp at 16 px:
    a rounded square (corner radius 3) carrying a T over an orange bar. Each
    box is given by its first and last grid cells, x0, y0, x1, y1."""
    return {
        "radius": 3,
        "square": square,
        "boxes": [(letter, (3, 3, 12, 5)), (letter, (6, 3, 9, 10)), (ORANGE, (3, 12, 12, 13))],
    }


def symbol(x, y, size, square, letter):
    """Draw commands for ImageMagick: the symbol at x, y, size px wide."""
    u = size / 16.0
    s = shapes(square, letter)

    def box(x0, y0, x1, y1):
        # Grid cells x0..x1, y0..y1 inclusive.
        return (f"rectangle {x + x0 * u:.2f},{y + y0 * u:.2f} "
                f"{x + (x1 + 1) * u - 1:.2f},{y + (y1 + 1) * u - 1:.2f}")

    radius = s["radius"] * u
    commands = [
        "-fill", s["square"],
        "-draw", f"roundrectangle {x:.2f},{y:.2f} {x + size - 1:.2f},{y + size - 1:.2f} "
                 f"{radius:.2f},{radius:.2f}",
    ]
    for colour, cells in s["boxes"]:
        commands += ["-fill", colour, "-draw", box(*cells)]
    return commands


def symbol_svg(square, letter):
    """The same symbol as SVG, on its grid of 16 units."""
    s = shapes(square, letter)
    parts = [f'<rect width="16" height="16" rx="{s["radius"]}" fill="{s["square"]}"/>']
    for colour, (x0, y0, x1, y1) in s["boxes"]:
        parts.append(f'<rect x="{x0}" y="{y0}" width="{x1 - x0 + 1}" height="{y1 - y0 + 1}" '
                     f'fill="{colour}"/>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            'viewBox="0 0 16 16">\n'
            '  <title>Zeichenfluss</title>\n' +
            "".join(f"  {p}\n" for p in parts) + "</svg>\n")


def convert(args, target):
    kind = "TrueColorAlpha" if target[-1].startswith("PNG32:") else "TrueColor"
    subprocess.run(["convert", *args, "-strip", "-type", kind, *target], check=True)


def px(value, scale):
    """A length of the 1x picture at `scale`, rounded half up."""
    return int(value * scale + 0.5)


def logo_drawing(scale):
    """The logo, 250 x 58 at scale 1, drawn at `scale`."""
    s = scale
    return ["-size", f"{px(250, s)}x{px(58, s)}", "xc:white",
            *symbol(5 * s, 5 * s, 48 * s, TEAL, "white"),
            "-font", "DejaVu-Sans-Bold", "-pointsize", f"{30 * s:g}", "-fill", INK,
            "-annotate", f"+{62 * s:g}+{34 * s:g}", "Talvena",
            "-font", "DejaVu-Sans", "-pointsize", f"{11 * s:g}", "-fill", GREY,
            "-annotate", f"+{63 * s:g}+{50 * s:g}", "Software für den Datenimport"]


def banner_drawing(scale):
    """The banner, 600 x 155 at scale 1, drawn at `scale`."""
    s = scale
    return ["-size", f"{px(155, s)}x{px(600, s)}", f"gradient:{TEAL}-{TEAL_DARK}",
            "-rotate", "-90",
            *symbol(24 * s, 22 * s, 112 * s, "white", TEAL),
            "-font", "DejaVu-Sans-Bold", "-pointsize", f"{60 * s:g}", "-fill", "white",
            "-annotate", f"+{162 * s:g}+{88 * s:g}", "Talvena",
            "-font", "DejaVu-Sans", "-pointsize", f"{19 * s:g}", "-fill", "#d9eef1",
            "-annotate", f"+{165 * s:g}+{124 * s:g}", "Software für den Datenimport"]


def logo():
    convert(logo_drawing(1), ["-quality", "92", f"jpeg:{OUT / 'logo.jpg'}"])


def banner():
    convert(banner_drawing(1), ["-quality", "92", f"jpeg:{OUT / 'banner.jpg'}"])


SCREEN_SCALES = (1.5, 2)


def scaled_name(stem, scale):
    # Not "name@2x": Qt reads a ratio of its own into such names.
    return f"{stem}-{scale:g}x.png"


def scaled_pictures():
    """Logo, banner and window icon for scaled screens, drawn at their scale
    rather than enlarged; the icon like the 16 px one without transparency."""
    for s in SCREEN_SCALES:
        convert(logo_drawing(s), [f"PNG24:{OUT / scaled_name('logo', s)}"])
        convert(banner_drawing(s), [f"PNG24:{OUT / scaled_name('banner', s)}"])
        size = px(16, s)
        convert(["-size", f"{size}x{size}", "xc:white", *symbol(0, 0, size, TEAL, "white"),
                 "-alpha", "off"], [f"PNG24:{OUT / scaled_name('zeichenfluss', s)}"])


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


DESKTOP_SIZES = (32, 48, 64, 128, 256)


def desktop_icons():
    """The icon for menus and launchers, which draw it larger than 16 px."""
    icons = OUT / "icons"
    icons.mkdir(exist_ok=True)
    for size in DESKTOP_SIZES:
        convert(["-size", f"{size}x{size}", "xc:none", *symbol(0, 0, size, TEAL, "white")],
                [f"PNG32:{icons / f'zeichenfluss-{size}.png'}"])
    (icons / "zeichenfluss.svg").write_text(symbol_svg(TEAL, "white"), encoding="utf-8")


WINDOWS_SIZES = (32, 48, 256)


def windows_icon_group():
    """The icon group of the executables: the 16 px image of icon() as it is,
    then the desktop icons at WINDOWS_SIZES, so that Explorer draws the icon
    sharp at every size it shows. 32 and 48 px as 32-bit images with alpha
    and their AND mask, which every Windows draws; 256 px as PNG, which
    Windows takes at that size."""
    ico = (OUT / "zeichenfluss.ico").read_bytes()
    # The one entry icon() wrote: 16-byte directory entry, then its image.
    assert struct.unpack("<HHH", ico[:6]) == (0, 1, 1)
    images = [(ico[6:6 + 8], ico[6 + 16 + 0:])]
    for size in WINDOWS_SIZES:
        png = OUT / "icons" / f"zeichenfluss-{size}.png"
        if size == 256:
            images.append((struct.pack("<BBBBHH", 0, 0, 0, 0, 1, 32), png.read_bytes()))
            continue
        rgba = subprocess.run(["convert", str(png), "-depth", "8", "rgba:-"],
                              check=True, capture_output=True).stdout
        assert len(rgba) == size * size * 4
        rows, mask_rows = [], []
        mask_stride = (size + 31) // 32 * 4
        for row in reversed(range(size)):  # bottom-up
            line = rgba[row * size * 4:(row + 1) * size * 4]
            rows.append(b"".join(bytes((line[i + 2], line[i + 1], line[i], line[i + 3]))
                                 for i in range(0, len(line), 4)))
            bits = bytearray(mask_stride)
            for x in range(size):
                if line[x * 4 + 3] == 0:  # transparent: shown through
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask_rows.append(bytes(bits))
        xor, mask = b"".join(rows), b"".join(mask_rows)
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(xor) + len(mask),
                             0, 0, 0, 0)
        images.append((struct.pack("<BBBBHH", size, size, 0, 0, 1, 32), header + xor + mask))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for entry, image in images:
        entries += entry + struct.pack("<II", len(image), offset + len(data))
        data += image
    (OUT / "zeichenfluss.ico").write_bytes(directory + entries + data)


if __name__ == "__main__":
    OUT.mkdir(exist_ok=True)
    logo()
    banner()
    icon()
    desktop_icons()
    scaled_pictures()
    windows_icon_group()
