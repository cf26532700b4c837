#!/usr/bin/env python3
"""The helper of tools/windows-window-tests.sh: screen grabs, the form's
places on the screen, the pictures the window saves and the dumps of the
Linux varnisk-cli, with nothing beyond python3's own library.

  shot OUT.png [X Y W H]        the X screen (xwd -root on stdin) as PNG, or a part of it
  where NAME                    "X Y": the middle of control NAME in the window's client area at 100 %
  box NAME                      "LEFT TOP WIDTH HEIGHT" of control NAME there
  sky PICTURE.png               the top rows are sky: light, and bluer than they are red
  colour PICTURE.png COLOUR     COLOUR (0x00BBGGRR, decimal) shows somewhere, lit or shaded
  no-colour PICTURE.png COLOUR  ... and here it does not
  differ A.png B.png            the two pictures differ in a good part of their pixels
  values BEFORE.json AFTER.json NAME=TEXT...
                                every value control of AFTER reads as in BEFORE but the ones
                                named, which read TEXT; TEXT +N is BEFORE's number plus N
  drawn PICTURE.png             the picture is drawn: not mostly black (a window Wine never painted)
  paste BASE.png PART.png X Y OUT.png
                                BASE with PART put in at X, Y where BASE is empty (the colour of
                                its bottom right corner there)

Each check prints what it found and exits 1 when it does not hold.
"""
import json
import struct
import sys
import zlib

# Where the controls stand, in the form's units (= pixels at 100 %), as the
# form builders place them (src/editor/core/MainFrame.cpp,
# src/editor/gamedata/FieldSheet.cpp). A tab page's controls are relative to
# the page, which the window puts below the tabs.
PAGE_LEFT, PAGE_TOP = 0, 22
CAMERA_ROWS = [105, 106, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1]  # "Cockpit" .. "Camera 10"
TOP_LEVEL = {
    "ImportButton": (276, 8, 60, 20), "ExportButton": (276, 32, 60, 20),
    "LoadButton": (343, 8, 60, 20), "SaveButton": (343, 32, 60, 20),
    "LMDPath": (410, 8, 90, 20), "DefaultCockpitButton": (410, 32, 58, 20),
    "LMDButton4": (507, 8, 90, 20), "Status": (475, 32, 123, 21),
    "GLView": (277, 59, 320, 239),
}
TAB_WIDTH, TAB_HEIGHT, TAB_TOP = 45, 18, 2
TABS = ["Cameras", "External", "Cockpit", "Tyres", "Details", "Slots"]


def control_box(name):
    """(left, top, width, height) of NAME in the window's client area."""
    if name in TOP_LEVEL:
        return TOP_LEVEL[name]
    if name.startswith("Tab:"):  # a tab's button above the pages
        i = TABS.index(name[4:])
        return (i * (TAB_WIDTH + 1) + 2, TAB_TOP, TAB_WIDTH, TAB_HEIGHT)
    page = None
    if name.startswith("LMDEdit"):  # Cameras tab: base b + 10 * column j
        n = int(name[7:])
        for i, base in enumerate(CAMERA_ROWS):
            if (n - base) % 10 == 0 and 0 <= (n - base) // 10 <= 5:
                j = (n - base) // 10
                page = (64 + 34 * j, 15 + 19 * i, 33, 18)
                break
    elif name.startswith("PanelAC"):  # Cockpit tab: arm colours of team t
        n = int(name[7:])
        page = (96 if n < 20 else 138, 82 + 16 * (n % 20), 40, 15)
    elif name.startswith("Panel") and 46 <= int(name[5:]) <= 56:  # Cockpit tab: team names
        page = (2, 82 + 16 * (int(name[5:]) - 46), 92, 15)
    if page is None:
        raise SystemExit(f"where: no place known for {name}")
    return (PAGE_LEFT + page[0], PAGE_TOP + page[1], page[2], page[3])


def where(name):
    left, top, width, height = control_box(name)
    return left + width // 2, top + height // 2


def read_xwd(data):
    """An XWD screen dump (ZPixmap, 24 or 32 bits a pixel) as (w, h, rgb rows)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise SystemExit(f"shot: cannot read an XWD of format {pixmap_format}, {bits_per_pixel} bits a pixel")
    start = header_size + 12 * ncolors
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line: start + y * bytes_per_line + width * step]
        row = bytearray(width * 3)
        for x in range(width):
            p = int.from_bytes(line[x * step:(x + 1) * step], order)
            for c in range(3):
                row[3 * x + c] = (p & masks[c]) >> shifts[c]
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """A PNG of 8-bit RGB or RGBA, not interlaced, as (w, h, rows of RGB)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path} is not a PNG picture")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour_type not in (2, 6) or interlace:
                raise SystemExit(f"{path}: PNG of depth {depth}, colour type {colour_type} not read here")
            channels = 3 if colour_type == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if channels == 4:
            line = bytearray(v for i, v in enumerate(line) if i % 4 != 3)
        rows.append(bytes(line))
    return width, height, rows


def pixels(rows):
    for row in rows:
        for x in range(0, len(row), 3):
            yield row[x], row[x + 1], row[x + 2]


def hue(rgb):
    """The hue in degrees of a colour of some saturation and light, else None."""
    r, g, b = rgb
    high, low = max(rgb), min(rgb)
    if high < 40 or high - low < 0.3 * high:
        return None
    d = high - low
    if high == r:
        return (60 * (g - b) / d) % 360
    if high == g:
        return 120 + 60 * (b - r) / d
    return 240 + 60 * (r - g) / d


def check(ok, text):
    print(("ok      " if ok else "FAILED  ") + text)
    if not ok:
        sys.exit(1)


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "shot":
        width, height, rows = read_xwd(sys.stdin.buffer.read())
        if len(argv) == 7:
            x, y, w, h = (int(v) for v in argv[3:7])
            w, h = min(w, width - x), min(h, height - y)
            rows = [r[3 * x:3 * (x + w)] for r in rows[y:y + h]]
            width, height = w, h
        write_png(argv[2], width, height, rows)
    elif command == "where":
        print(*where(argv[2]))
    elif command == "box":
        print(*control_box(argv[2]))
    elif command == "sky":
        width, _, rows = read_png(argv[2])
        top = list(pixels(rows[:8]))
        sky = sum(1 for r, g, b in top if b > r + 15 and r + g + b > 300)
        check(sky >= 0.9 * len(top), f"{argv[2]}: the top rows are sky ({sky} of {len(top)} pixels light and blue)")
    elif command in ("colour", "no-colour"):
        value = int(argv[3], 0)
        want = (value & 255, (value >> 8) & 255, (value >> 16) & 255)
        want_hue = hue(want)
        count = total = 0
        for p in pixels(read_png(argv[2])[2]):
            total += 1
            # The colour lit or in shade, through the texture: its hue, on
            # pixels of some colour (not the grey track, the white or the sky).
            h = hue(p)
            if h is not None and min(abs(h - want_hue), 360 - abs(h - want_hue)) < 12:
                count += 1
        if command == "colour":
            check(count >= 500, f"{argv[2]}: the colour {want} (its hue, lit or shaded) covers {count} of {total} pixels")
        else:
            check(count < 100, f"{argv[2]}: the colour {want} is gone ({count} of {total} pixels of its hue)")
    elif command == "differ":
        a, b = read_png(argv[2]), read_png(argv[3])
        check(a[:2] == b[:2], f"{argv[2]} and {argv[3]} are of one size ({a[0]}x{a[1]}, {b[0]}x{b[1]})")
        changed = sum(1 for p, q in zip(pixels(a[2]), pixels(b[2])) if sum(abs(u - v) for u, v in zip(p, q)) > 30)
        check(changed >= 0.05 * a[0] * a[1], f"{argv[3]} differs from {argv[2]} in {changed} pixels")
    elif command == "values":
        before = json.load(open(argv[2]))["controls"]
        after = json.load(open(argv[3]))["controls"]
        expected = {}
        for item in argv[4:]:
            name, text = item.split("=", 1)
            if text.startswith("+"):
                text = str(int(before[name]["text"]) + int(text[1:]))
            expected[name] = text
        wrong = []
        for name, control in before.items():
            if "." in name:
                continue  # the other windows hold no game values
            for key in ("text", "colour", "position"):
                if key not in control:
                    continue
                want = expected.get(name, control[key]) if key == "text" else control[key]
                got = after.get(name, {}).get(key)
                if got != want:
                    wrong.append(f"{name}: {got!r} where {want!r}")
        check(not wrong, "the game read back holds exactly the edits " + ", ".join(f"{k}={v}" for k, v in expected.items())
              + ("" if not wrong else "; differing: " + "; ".join(wrong[:12])))
    elif command == "drawn":
        all_pixels = list(pixels(read_png(argv[2])[2]))
        black = sum(1 for p in all_pixels if max(p) < 8)
        check(black < 0.5 * len(all_pixels), f"{argv[2]} is drawn ({black} of {len(all_pixels)} pixels black)")
    elif command == "paste":
        width, height, rows = read_png(argv[2])
        part_width, part_height, part = read_png(argv[3])
        x, y = int(argv[4]), int(argv[5])
        rows = [bytearray(r) for r in rows]
        w, h = min(part_width, width - x), min(part_height, height - y)
        # Only where BASE shows the colour of the part's bottom right corner
        # (the empty place): what stands over it stays.
        empty = bytes(rows[y + h - 1][3 * (x + w - 1):3 * (x + w)])
        for j in range(h):
            for i in range(w):
                if rows[y + j][3 * (x + i):3 * (x + i + 1)] == empty:
                    rows[y + j][3 * (x + i):3 * (x + i + 1)] = part[j][3 * i:3 * (i + 1)]
        write_png(argv[6], width, height, [bytes(r) for r in rows])
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv)
