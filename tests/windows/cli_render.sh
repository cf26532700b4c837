#!/usr/bin/env bash
# varnisk-cli.exe's render under Wine on a display (a hidden window's WGL
# context): pictures of the preview's size, sky above and the car below, the
# same bytes for the same frame; and, given the Linux build's varnisk-cli
# (VARNISK_LINUX_CLI), the same pixels as it draws for the same script on the
# same game.
set -u
cli=${VARNISK_CLI:?set VARNISK_CLI to varnisk-cli.exe}
make_game=${VARNISK_MAKE_GAME:?set VARNISK_MAKE_GAME to varnisk-make-game.exe}
make_textures=${VARNISK_MAKE_TEXTURES:?set VARNISK_MAKE_TEXTURES to varnisk-make-textures.exe}
wine=${VARNISK_WINE:-wine}
linux_cli=${VARNISK_LINUX_CLI:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1"; fail=1; fi; }
win() { winepath -w "$1" 2>/dev/null; }

"$wine" "$make_game" "$(win "$work")\\game" >/dev/null
"$wine" "$make_textures" "$(win "$work")\\start\\CamTextures" >/dev/null
check "the generators write a game and its textures" "[ -f '$work/game/GP4.exe' ] && [ -d '$work/start/CamTextures' ]"
game=$(win "$work/game")
start=$(win "$work/start")
out=$(win "$work")

# Camera 3 behind the car with red arms, then the cockpit and the chase view.
script=(import view answer colour 255 double-click PanelAC0 paste LMDEdit3 0 paste LMDEdit23 150 paste LMDEdit13 -500 paste LMDEdit33 0
        paste LMDEdit43 -15 paste LMDEdit53 0 press LMDEdit3 left 0 0 move 1 0 move 0 0 release 0 0)
"$wine" "$cli" --game-dir "$game" --start-dir "$start" import render "$out\\cockpit.png" click Switch \
  render "$out\\chase.png" dump >"$work/out.json" 2>"$work/err.txt"
check "rendering exits 0 and says nothing" "[ $? -eq 0 ] && [ ! -s '$work/err.txt' ]"

# The pictures' pixels, read with Python's zlib (every PNG filter).
cat >"$work/png.py" <<'PY'
import struct, sys, zlib
def read(path):
    b = open(path, "rb").read()
    assert b[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat = 8, b""
    while at < len(b):
        n, t = struct.unpack(">I4s", b[at:at + 8]); d = b[at + 8:at + 8 + n]; at += 12 + n
        if t == b"IHDR": w, h, depth, ctype = struct.unpack(">IIBB", d[:10])
        elif t == b"IDAT": idat += d
    assert depth == 8 and ctype in (2, 6), (depth, ctype)
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat); stride = w * bpp; rows = []; prev = bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]; line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0; c = prev[x - bpp] if x >= bpp else 0; up = prev[x]
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + up) & 255
            elif f == 3: line[x] = (line[x] + (a + up) // 2) & 255
            elif f == 4:
                p = a + up - c; pa, pb, pc = abs(p - a), abs(p - up), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else up if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)]); prev = line
    return w, h, rows
sky = lambda p: abs(p[0] - 217) <= 2 and abs(p[1] - 240) <= 2 and abs(p[2] - 255) <= 2
PY
check "the pictures have the preview's size, the cockpit view sky above, both something else below" "python3 -c '
import json, sys; sys.path.insert(0, sys.argv[1]); from png import read, sky
d = json.load(open(sys.argv[2])); v = d[\"controls\"][\"GLView\"]
assert d[\"state\"][\"Preview\"][\"view\"] is True
for f in sys.argv[3:]:
    w, h, rows = read(f)
    assert (w, h) == (v[\"width\"], v[\"height\"]), (f, w, h)
    if f.endswith(\"cockpit.png\"): assert sky(rows[2][2]) and sky(rows[2][w - 3]), (f, rows[2][2])
    below = sum(not sky(p) for r in rows[h // 2:] for p in r)
    assert below > w * (h // 2) * 0.9, (f, below)
' '$work' '$work/out.json' '$work/cockpit.png' '$work/chase.png'"
check "the cockpit and the chase view differ" "! cmp -s '$work/cockpit.png' '$work/chase.png'"

"$wine" "$cli" --game-dir "$game" --start-dir "$start" "${script[@]}" render "$out\\behind1.png" \
  render "$out\\behind2.png" >/dev/null 2>"$work/err.txt"
check "the same frame twice is the same file" \
  "[ $? -eq 0 ] && [ ! -s '$work/err.txt' ] && cmp -s '$work/behind1.png' '$work/behind2.png'"
check "red arms behind the car" "python3 -c '
import sys; sys.path.insert(0, sys.argv[1]); from png import read
w, h, rows = read(sys.argv[2])
red = sum(p[0] > 60 and p[0] > 2 * p[1] and p[0] > 2 * p[2] for r in rows for p in r)
assert red > 2000, red
' '$work' '$work/behind1.png'"

# The same scripts drawn on Linux: the same pixels, but for rounding.
if [ -n "$linux_cli" ]; then
  "$linux_cli" --game-dir "$work/game" --start-dir "$work/start" import render "$work/linux-cockpit.png" click Switch \
    render "$work/linux-chase.png" >/dev/null 2>"$work/err.txt"
  "$linux_cli" --game-dir "$work/game" --start-dir "$work/start" "${script[@]}" render "$work/linux-behind.png" \
    >/dev/null 2>>"$work/err.txt"
  check "the Linux build renders the same scripts" "[ ! -s '$work/err.txt' ]"
  check "Windows and Linux draw the same pixels" "python3 -c '
import sys; sys.path.insert(0, sys.argv[1]); from png import read
for a, b in zip(sys.argv[2::2], sys.argv[3::2]):
    wa, ha, ra = read(a); wb, hb, rb = read(b)
    assert (wa, ha) == (wb, hb), (a, wa, ha, wb, hb)
    off = sum(max(abs(x - y) for x, y in zip(p, q)) > 8 for r, s in zip(ra, rb) for p, q in zip(r, s))
    same = sum(p == q for r, s in zip(ra, rb) for p, q in zip(r, s))
    print(a.split(\"/\")[-1], \"pixels equal:\", same, \"off by more than 8:\", off, \"of\", wa * ha)
    assert off <= wa * ha // 200, (a, off)
' '$work' '$work/cockpit.png' '$work/linux-cockpit.png' '$work/chase.png' '$work/linux-chase.png' \
      '$work/behind1.png' '$work/linux-behind.png'"
fi
exit $fail
