#!/usr/bin/env python3
"""Checks the Windows programs' icon and resources.

    check_resources.py ico FILE.ico SIZE...
        FILE.ico holds one PNG picture of each SIZE, in that order, and
        nothing else.
    check_resources.py exe WINDRES FILE.exe VERSION DESCRIPTION [--manifest] [--icon SIZE...]
        FILE.exe carries version VERSION (FILEVERSION and the texts) with
        DESCRIPTION; with --manifest the window's manifest (common controls
        6, per-monitor v2 DPI awareness); with --icon the icon 1 of those
        sizes.
"""
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def png_size(data):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def check_ico(path, sizes):
    with open(path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    check(reserved == 0 and kind == 1, f"{path}: not an icon file (reserved {reserved}, type {kind})")
    check(count == len(sizes), f"{path}: {count} pictures, expected {len(sizes)}")
    end = 6 + 16 * count
    for i in range(min(count, len(sizes))):
        w, h, colours, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        size = sizes[i]
        check((w, h) == (size % 256, size % 256), f"{path}: entry {i} is {w}x{h}, expected {size}")
        check(colours == 0 and planes == 1 and bits == 32, f"{path}: entry {i}: {colours} colours {planes} planes {bits} bits")
        check(offset == end and offset + length <= len(data), f"{path}: entry {i} at {offset}+{length} of {len(data)}")
        check(png_size(data[offset:offset + length]) == (size, size), f"{path}: entry {i} is not a {size}x{size} PNG")
        end = offset + length
    check(end == len(data), f"{path}: {len(data) - end} bytes after the last picture")


def read_res(path):
    """The resources of a .res file: {(type, name): data} for numbered ones."""
    with open(path, "rb") as f:
        data = f.read()
    resources, pos = {}, 0

    def ident(at):
        if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
            return struct.unpack_from("<H", data, at + 2)[0], at + 4
        end = at
        while struct.unpack_from("<H", data, end)[0] != 0:
            end += 2
        return data[at:end].decode("utf-16-le"), end + 2

    while pos + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, pos)
        kind, at = ident(pos + 8)
        name, at = ident(at)
        body = pos + header
        if size:
            resources[(kind, name)] = data[body:body + size]
        pos = (body + size + 3) & ~3
    return resources


def check_exe(windres, exe, version, description, manifest, icon_sizes):
    with tempfile.TemporaryDirectory() as tmp:
        res = os.path.join(tmp, "out.res")
        subprocess.run([windres, "-i", exe, "-O", "res", "-o", res], check=True)
        resources = read_res(res)
    name = os.path.basename(exe)

    info = resources.get((RT_VERSION, 1))
    check(info is not None, f"{name}: no version resource")
    if info is not None:
        at = info.find(struct.pack("<I", 0xFEEF04BD))
        check(at >= 0, f"{name}: no fixed file info")
        ms, ls = struct.unpack_from("<II", info, at + 8)
        numbers = [int(n) for n in version.split(".")] + [0, 0, 0, 0]
        found = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
        check(found == numbers[:4], f"{name}: FILEVERSION {found}, expected {numbers[:4]}")
        text = info.decode("utf-16-le", errors="replace")
        for key, value in (("FileDescription", description), ("FileVersion", version),
                           ("ProductVersion", version), ("ProductName", "Varnisk")):
            check(f"{key}\0{value}\0" in text.replace("\0\0", "\0"),
                  f"{name}: {key} is not {value!r}")

    if manifest:
        xml = resources.get((RT_MANIFEST, 1))
        check(xml is not None, f"{name}: no manifest")
        if xml is not None:
            root = ET.fromstring(xml)
            ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
                  "ws16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                  "ws05": "http://schemas.microsoft.com/SMI/2005/WindowsSettings"}
            dep = root.find("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)
            check(dep is not None and dep.get("name") == "Microsoft.Windows.Common-Controls"
                  and dep.get("version") == "6.0.0.0", f"{name}: no dependency on the common controls 6")
            awareness = root.find("v3:application/v3:windowsSettings/ws16:dpiAwareness", ns)
            check(awareness is not None and awareness.text.split(",")[0].strip() == "PerMonitorV2",
                  f"{name}: not per-monitor v2 DPI aware")
            aware = root.find("v3:application/v3:windowsSettings/ws05:dpiAware", ns)
            check(aware is not None and aware.text.strip() == "true/pm", f"{name}: no per-monitor dpiAware fallback")

    if icon_sizes:
        group = resources.get((RT_GROUP_ICON, 1))
        check(group is not None, f"{name}: no icon 1")
        if group is not None:
            _, kind, count = struct.unpack_from("<HHH", group, 0)
            check(kind == 1 and count == len(icon_sizes), f"{name}: icon 1 has {count} pictures")
            for i in range(min(count, len(icon_sizes))):
                w, h, _, _, _, _, length, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
                size = icon_sizes[i]
                check((w, h) == (size % 256, size % 256), f"{name}: icon picture {i} is {w}x{h}")
                picture = resources.get((RT_ICON, ident), b"")
                check(len(picture) == length and png_size(picture) == (size, size),
                      f"{name}: icon picture {i} is not its {size}x{size} PNG")


def main(argv):
    if len(argv) >= 3 and argv[1] == "ico":
        check_ico(argv[2], [int(s) for s in argv[3:]])
    elif len(argv) >= 6 and argv[1] == "exe":
        windres, exe, version, description = argv[2:6]
        rest = argv[6:]
        manifest = "--manifest" in rest
        sizes = [int(s) for s in rest[rest.index("--icon") + 1:]] if "--icon" in rest else []
        check_exe(windres, exe, version, description, manifest, sizes)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
