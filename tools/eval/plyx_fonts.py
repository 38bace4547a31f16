"""Whether a page's PLYX text carries font records that tarvisk's PLYX
reader reads back into the host character records. tarvisk writes the page
as PLYX text together with the records its reader makes of that same text
(--lcs); every character of the text must stand in a font that an 'f'
record defined before the 'c' record naming it, every 'f' record must give a
style, a serif or sans family, a pitch with its spacing and a point size, and
the host record of every character must carry its font's bold and italic
bits and point size."""
import os
import re
import struct
import subprocess
import tempfile

RECORD_BYTES = 36
BOLD, ITALIC = 0x08, 0x02
# 'f': index; name; style; family; pitch; spacing; three measures; point size; width percentage.
FONT = rb'\[f;(-?\d+);"[^"]*";([^;]);([^;]);(-?\d+);([^;]);-?\d+;-?\d+;-?\d+;(-?\d+);-?\d+\]'
RECORDS = re.compile(FONT + rb'|\[c;(-?\d+)\]|\[Y;(-?\d+);(-?\d+);(-?\d+);(-?\d+)\]')


def host_records(dump):
    """(x, y, width, height, style, point size) of each record of an LCS2 dump's first page."""
    if len(dump) < 8 or dump[:4] != b"LCS2":
        return None
    count = struct.unpack_from("<I", dump, 4)[0]
    if 8 + count * RECORD_BYTES > len(dump):
        return None
    out = []
    for i in range(count):
        at = 8 + i * RECORD_BYTES
        x, y, w, h = struct.unpack_from("<4H", dump, at)
        out.append((x, y, w, h, dump[at + 29], dump[at + 30]))
    return out


def font_problem(style, family, pitch, spacing, points):
    """Why an 'f' record's fields cannot be read back, or None."""
    if style not in b"RBIT":
        return "style"
    if family not in b"stqr":
        return "family"
    if spacing not in b"FUV" or int(pitch) <= 0:
        return "pitch"
    if int(points) <= 0:
        return "point size"
    return None


def page_problem(plyx, dump):
    """Why a page's font records do not read back (a short reason), or None."""
    records = host_records(dump)
    if records is None:
        return "no character records"
    fonts, current, chars = {}, None, []
    for m in RECORDS.finditer(plyx):
        if m.group(1) is not None:
            why = font_problem(*m.group(2, 3, 4, 5, 6))
            if why:
                return f"font {int(m.group(1))}: bad {why}"
            style = m.group(2)
            fonts[int(m.group(1))] = (style in b"BT", style in b"IT", int(m.group(6)))
        elif m.group(7) is not None:
            current = fonts.get(int(m.group(7)))
            if current is None:
                return f"font {int(m.group(7))} named before it is defined"
        else:
            x, y, right, bottom = (int(v) for v in m.group(8, 9, 10, 11))
            chars.append(((x, y, right - x + 1, bottom - y + 1), current))
    if not chars:
        return None
    by_box = {}
    for x, y, w, h, style, points in records:
        by_box.setdefault((x, y, w, h), []).append((bool(style & BOLD), bool(style & ITALIC), points))
    for box, font in chars:
        if font is None:
            return f"a character at {box[:2]} in no font"
        got = by_box.get(box)
        if not got:
            return f"a character at {box[:2]} has no host record"
        if font not in got:
            return f"the character at {box[:2]} has style and size {got[0]}, its font {font}"
    return None


def check_page(tarvisk, image, dpi):
    """Reads one page as PLYX text with its character records; a reason when its fonts do not read back."""
    with tempfile.TemporaryDirectory() as work:
        plyx, lcs = os.path.join(work, "page.plyx"), os.path.join(work, "page.lcs")
        done = subprocess.run([tarvisk, "--quiet", "--dpi", str(dpi), "--format", "plyx", "-o", plyx, "--lcs",
                               lcs, image], capture_output=True, stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            return f"tarvisk failed with status {done.returncode}"
        with open(plyx, "rb") as f, open(lcs, "rb") as g:
            return page_problem(f.read(), g.read())


def report_line(problems):
    """The report's line over {page name: reason or None}."""
    failed = sorted((name, why) for name, why in problems.items() if why)
    line = (f"PLYX font records read back into the character records (every character in a defined font; "
            f"its bold, italic and point size in its host record; each font's style, family, pitch and size "
            f"well formed): {len(problems) - len(failed)} of {len(problems)} pages.")
    if failed:
        line += " Not read back: " + "; ".join(f"{n} ({why})" for n, why in failed[:10])
        line += f"; and {len(failed) - 10} more." if len(failed) > 10 else "."
    return line
