#!/usr/bin/env python3
"""Advance widths of the printable ASCII characters in DejaVu Sans.

The plots name "DejaVu Sans, Helvetica, Arial, sans-serif"; their text is
checked against the view box with these widths (tests/data/font_widths.txt),
read from the font file's own tables (cmap format 4, hmtx, head's
unitsPerEm), regular and bold:

  <code> <regular width in em> <bold width in em>

Usage: python3 tools/make_font_widths.py [FONT_DIR]  (default
/usr/share/fonts/truetype/dejavu, Debian's fonts-dejavu-core)
"""
import os
import struct
import sys


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        out[tag.decode()] = (offset, length)
    return out


def widths(path):
    data = open(path, "rb").read()
    t = tables(data)
    units = struct.unpack(">H", data[t["head"][0] + 18:t["head"][0] + 20])[0]
    metrics = struct.unpack(">H", data[t["hhea"][0] + 34:t["hhea"][0] + 36])[0]
    hmtx = t["hmtx"][0]
    advance = [struct.unpack(">H", data[hmtx + 4 * i:hmtx + 4 * i + 2])[0] for i in range(metrics)]
    cmap = t["cmap"][0]
    n = struct.unpack(">H", data[cmap + 2:cmap + 4])[0]
    sub = None
    for i in range(n):
        platform, encoding, offset = struct.unpack(">HHI", data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
        if platform == 3 and encoding == 1:
            sub = cmap + offset
    assert sub is not None and struct.unpack(">H", data[sub:sub + 2])[0] == 4
    segs = struct.unpack(">H", data[sub + 6:sub + 8])[0] // 2
    ends = struct.unpack(">%dH" % segs, data[sub + 14:sub + 14 + 2 * segs])
    base = sub + 16 + 2 * segs
    starts = struct.unpack(">%dH" % segs, data[base:base + 2 * segs])
    deltas = struct.unpack(">%dh" % segs, data[base + 2 * segs:base + 4 * segs])
    range_at = base + 4 * segs
    ranges = struct.unpack(">%dH" % segs, data[range_at:range_at + 2 * segs])

    def glyph(c):
        for i in range(segs):
            if starts[i] <= c <= ends[i]:
                if ranges[i] == 0:
                    return (c + deltas[i]) & 0xFFFF
                at = range_at + 2 * i + ranges[i] + 2 * (c - starts[i])
                g = struct.unpack(">H", data[at:at + 2])[0]
                return (g + deltas[i]) & 0xFFFF if g else 0
        return 0

    return {c: advance[min(glyph(c), metrics - 1)] / units for c in range(32, 127)}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu"
    regular = widths(os.path.join(folder, "DejaVuSans.ttf"))
    bold = widths(os.path.join(folder, "DejaVuSans-Bold.ttf"))
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    lines = ["# Advance widths (em) of DejaVu Sans, regular and bold, by character code; "
             "written by tools/make_font_widths.py from the font's hmtx table."]
    lines += ["%d %.6f %.6f" % (c, regular[c], bold[c]) for c in range(32, 127)]
    with open(os.path.join(root, "tests", "data", "font_widths.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
