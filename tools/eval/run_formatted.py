#!/usr/bin/env python3
"""Measures tarvisk (and Tesseract beside it) on the formatted set: the
paragraph boundaries of the text output against the truth (precision and
recall), the centred and flush-right lines the PLYX output marks, and the
cells of the tabbed list and the table that come out at tab stops. Writes
build/eval/formatted.md.

Boundaries: the words of the text output are aligned with the truth's
(difflib, words that do not match are left out); a boundary of the text
(a blank line) is right when the first aligned word after it stands on a
truth line that opens a paragraph; the page's first paragraph is not
counted. They are counted apart for the prose and for the rows of the
tabbed list and the table. Marks: each line of the PLYX output is the truth line that holds the middle
of its characters' boxes; a line is marked centred when its line-start
record says so ('c'), and a cell stands at a tab stop when its line is a
tab-layout entry ('t') or the white run before it advances a tab stop."""
import difflib
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "fonts"))

import engines  # noqa: E402
import evalset  # noqa: E402
import formatset  # noqa: E402
from score import char_accuracy  # noqa: E402
import tiers  # noqa: E402

TIMEOUT_S = 120
LIST_KINDS = ("tabbed", "table")


def words_with_starts(text):
    """(words, set of indices of the words that open a paragraph after the first)."""
    words, starts, blank = [], set(), False
    for line in text.splitlines():
        parts = line.split()
        if not parts:
            blank = True
            continue
        if blank and words:
            starts.add(len(words))
        blank = False
        words += parts
    return words, starts


def truth_words(structure):
    """The truth's words, each with its line's index, and the indices of the lines that open a paragraph
    after the first."""
    words, firsts = [], set()
    for i, line in enumerate(structure["lines"]):
        if i and line["para"] != structure["lines"][i - 1]["para"]:
            firsts.add(i)
        words += [(w, i) for w in line["text"].split()]
    return words, firsts


def boundaries(structure, text):
    """{"prose", "lists"}: (found and true, found, true) paragraph boundaries, by where the truth line
    stands. The text's words are aligned with the truth's; a boundary of the text is right when the first
    aligned word after it lies on a truth line that opens a paragraph, and a truth boundary is found when a
    boundary of the text falls on its line; truth boundaries none of whose words are aligned are left out."""
    tw, firsts = truth_words(structure)
    ow, starts = words_with_starts(text)
    matcher = difflib.SequenceMatcher(None, ow, [w for w, _ in tw], autojunk=False)
    line_of = {}
    for a, b, n in matcher.get_matching_blocks():
        for k in range(n):
            line_of[a + k] = tw[b + k][1]
    bounds = sorted(starts)
    opened = []  # the truth line of the first aligned word of each of the text's paragraphs after the first
    for i, start in enumerate(bounds):
        stop = bounds[i + 1] if i + 1 < len(bounds) else len(ow)
        aligned = [line_of[o] for o in range(start, stop) if o in line_of]
        if aligned:
            opened.append(aligned[0])
    kinds = [line["kind"] for line in structure["lines"]]
    counts = {"prose": [0, 0, 0], "lists": [0, 0, 0]}
    for line in opened:
        counts["lists" if kinds[line] in LIST_KINDS else "prose"][1] += 1
    for line in firsts & set(line_of.values()):
        c = counts["lists" if kinds[line] in LIST_KINDS else "prose"]
        c[2] += 1
        c[0] += line in opened
    return counts


# PLYX records that carry no arguments end right after their letter.
NO_ARGUMENTS = set("EUJKLMTABSQH")


def plyx_lines(text):
    """The lines of PLYX text (format 1): dicts of kind letter, break letter, character boxes and, per
    character, the tab stops the white run before it advanced."""
    lines, line, pos, tabs = [], None, 0, 0
    while True:
        pos = text.find("[", pos)
        if pos < 0 or pos + 1 >= len(text):
            return lines
        letter = text[pos + 1]
        pos += 2
        if letter == "[" or letter in NO_ARGUMENTS:
            continue
        args, cur, any_arg = [], "", False
        while pos < len(text) and text[pos] != "]":
            c = text[pos]
            if c == '"':
                end = pos + 1
                while end < len(text):
                    if text[end] == '"' and text[end + 1:end + 2] != '"':
                        break
                    end += 2 if text[end] == '"' else 1
                pos = end + 1
                continue
            if c == ";":
                if any_arg:
                    args.append(cur)
                cur, any_arg = "", True
            else:
                cur += c
            pos += 1
        pos += 1
        if any_arg:
            args.append(cur)
        if letter == "s" and len(args) >= 6:
            line = dict(kind=args[5], brk="", boxes=[], tabs=[])
            lines.append(line)
            tabs = 1 if len(args) >= 9 and args[8].lstrip("-").isdigit() and int(args[8]) > 0 else 0
        elif letter == "h" and line is not None:
            tabs = 1 if len(args) >= 5 and args[4].lstrip("-").isdigit() and int(args[4]) > 0 else 0
        elif letter == "l" and line is not None:
            tabs = 1 if len(args) >= 5 and args[4].lstrip("-").isdigit() and int(args[4]) > 0 else 0
        elif letter == "Y" and line is not None and len(args) == 4:
            try:
                line["boxes"].append(tuple(int(v) for v in args))
            except ValueError:
                continue
            line["tabs"].append(tabs)
            tabs = 0
        elif letter == "y" and line is not None:
            line["brk"] = args[4] if len(args) >= 5 else ""
            line = None


def truth_line_of(structure, boxes):
    """The index of the truth line that holds the middle of the boxes, or None."""
    if not boxes:
        return None
    ys = sorted((b[1] + b[3]) // 2 for b in boxes)
    y = ys[len(ys) // 2]
    for i, line in enumerate(structure["lines"]):
        if line["box"][1] <= y <= line["box"][3]:
            return i
    return None


def marks(structure, plyx):
    """Counts: centred lines marked, flush-right lines marked, non-centred lines marked centred, cells at
    tab stops, cells after a row's first; and the kind letters of the flush-right lines."""
    got = {}
    for line in plyx_lines(plyx):
        i = truth_line_of(structure, line["boxes"])
        if i is not None:
            got.setdefault(i, []).append(line)
    c = dict(centred=0, centred_marked=0, right=0, right_marked=0, false_centred=0, cells=0, cells_at_stops=0)
    right_kinds = []
    for i, truth in enumerate(structure["lines"]):
        pieces = got.get(i, [])
        kinds = {p["kind"] for p in pieces}
        if truth["kind"] == "title":
            c["centred"] += 1
            c["centred_marked"] += kinds == {"c"}
        elif truth["kind"] == "right":
            c["right"] += 1
            right_kinds.append("".join(sorted(kinds)) or "-")
            # The engine's paragraphs are left-aligned or centred; a flush-right line is marked when it
            # stands at a tab stop of a tab-layout entry.
            c["right_marked"] += any(p["kind"] == "t" and any(p["tabs"]) for p in pieces)
        elif "c" in kinds:
            c["false_centred"] += 1
        if truth["kind"] in LIST_KINDS:
            for cell in truth["cells"][1:]:
                c["cells"] += 1
                x0, x1 = cell["box"][0], cell["box"][2]
                for p in pieces:
                    firsts = [k for k, b in enumerate(p["boxes"]) if b[0] >= x0 - 2 and b[2] <= x1 + 2]
                    if firsts:
                        k = firsts[0]
                        c["cells_at_stops"] += p["kind"] == "t" and (p["tabs"][k] > 0 or k == 0)
                        break
    return c, right_kinds


ZONE_PAD = 6  # pixels around a truth block's ink


def truth_zones(structure):
    """One zone per block of the truth (a paragraph, the tabbed list, the table): its lines' ink box with a
    small margin, in reading order."""
    zones, para = [], None
    for line in structure["lines"]:
        l, t, r, b = line["box"]
        if line["para"] != para:
            zones.append([l, t, r, b])
            para = line["para"]
        else:
            z = zones[-1]
            zones[-1] = [min(z[0], l), min(z[1], t), max(z[2], r), max(z[3], b)]
    return [(max(0, l - ZONE_PAD), max(0, t - ZONE_PAD), r + ZONE_PAD, b + ZONE_PAD) for l, t, r, b in zones]


def run_plyx(tarvisk, page, dpi, zones=None):
    with tempfile.NamedTemporaryFile(suffix=".plyx") as out, tempfile.NamedTemporaryFile("w", suffix=".zones") as zf:
        cmd = [tarvisk, "--quiet", "--dpi", str(dpi), "--format", "plyx", "-o", out.name]
        if zones:
            zf.write("".join(f"{l} {t} {r} {b}\n" for l, t, r, b in zones))
            zf.flush()
            cmd += ["--zones", zf.name]
        done = subprocess.run(cmd + [page], capture_output=True, timeout=TIMEOUT_S, stdin=subprocess.DEVNULL)
        with open(out.name, encoding="cp1252", errors="replace") as f:
            return f.read() if done.returncode == 0 else ""


def pct(a, b):
    return f"{100 * a / b:.1f}" if b else "-"


def main():
    args = evalset.companion_arguments(__doc__.splitlines()[0], ROOT,
                                       [("--truth-zones", "read every page in the zones of its truth's blocks "
                                                          "(one per paragraph, the tabbed list, the table); the "
                                                          "report is formatted-truth-zones.md")])
    tarvisk = args.tarvisk or os.path.join(args.build, "cli", "tarvisk")
    pagegen = os.path.join(args.build, "tools", "pagegen", "tarvisk-pagegen")
    report_dir = args.out or os.path.join(args.build, "eval")
    out_dir = os.path.join(report_dir, "formatted")
    os.makedirs(out_dir, exist_ok=True)
    prose = evalset.read_prose()
    pages = formatset.plan(tiers.load())
    print(f"eval: rendering {len(pages)} formatted pages into {out_dir}", file=sys.stderr)
    errors = evalset.render_each(lambda p: formatset.render(pagegen, p, prose, out_dir), pages, args.jobs)
    if errors:
        sys.exit("eval: cannot render the formatted set:\n  " + "\n  ".join(errors))
    tesseract = None if args.no_reference else engines.find_tesseract()

    def one(page):
        base = os.path.join(out_dir, page.name)
        with open(base + ".txt", encoding="utf-8") as f:
            truth = f.read()
        with open(base + ".json", encoding="utf-8") as f:
            structure = json.load(f)
        zones = truth_zones(structure) if args.truth_zones else None
        ours = engines.run_tarvisk(tarvisk, base + ".pbm", page.dpi, zones)
        with open(base + ".tarvisk.txt", "w", encoding="utf-8") as f:
            f.write(ours.text)
        mark, right_kinds = marks(structure, run_plyx(tarvisk, base + ".pbm", page.dpi, zones))
        ref = engines.run_tesseract(tesseract, base + ".pbm", page.dpi) if tesseract else None
        return dict(page=page, status=ours.status, chars=char_accuracy(truth, ours.text),
                    bounds=boundaries(structure, ours.text), marks=mark, right_kinds=right_kinds,
                    ref_chars=char_accuracy(truth, ref.text) if ref else None,
                    ref_bounds=boundaries(structure, ref.text) if ref else None)

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(one, pages))
    ref = tesseract is not None
    lines = ["# Formatted set" + (" read in the zones of its truth" if args.truth_zones else ""), "",
             f"{len(pages)} pages (seed {formatset.SEED}): a centred title, a flush-right line, indented "
             "paragraphs, paragraphs with blank lines between them, hanging indents, a tabbed list and a table "
             "of aligned columns. Boundaries: precision (P) and recall (R) of the paragraph starts of the text "
             "output among the words aligned with the truth, apart for the prose (title, flush-right line and "
             "paragraphs) and the lists (the tabbed list and the table, each one block in the truth). Centred "
             "and flush-right: lines the PLYX output marks as such; stops: cells after a row's first that the "
             "PLYX output puts at a tab stop; \"false c\": lines marked centred that are not; \"right kinds\": "
             "the line kinds the flush-right line came out in.", "",
             "| page | tier | dpi | chars | prose P | prose R | lists P | lists R | centred | flush-right | false c "
             "| stops | right kinds |" + (" tess chars | tess prose P | tess prose R | tess lists P | tess lists R |"
                                         if ref else ""),
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|" + ("---|---|---|---|---|" if ref else "")]

    def figures(counts):
        return " | ".join(f"{pct(c[0], c[1])} | {pct(c[0], c[2])}" for c in (counts["prose"], counts["lists"]))

    def add(total, counts):
        for part in ("prose", "lists"):
            total[part] = [x + y for x, y in zip(total[part], counts[part])]

    ours_total, ref_total = {"prose": [0, 0, 0], "lists": [0, 0, 0]}, {"prose": [0, 0, 0], "lists": [0, 0, 0]}
    sums = {}
    for r in results:
        p, m = r["page"], r["marks"]
        for k, v in m.items():
            sums[k] = sums.get(k, 0) + v
        add(ours_total, r["bounds"])
        row = (f"| {p.name} | {p.tier} | {p.dpi} | {r['chars']:.2f} | {figures(r['bounds'])} | "
               f"{m['centred_marked']}/{m['centred']} | {m['right_marked']}/{m['right']} | {m['false_centred']} | "
               f"{m['cells_at_stops']}/{m['cells']} | {' '.join(r['right_kinds'])} |")
        if ref:
            add(ref_total, r["ref_bounds"])
            row += f" {r['ref_chars']:.2f} | {figures(r['ref_bounds'])} |"
        lines.append(row)
    mean = sum(r["chars"] for r in results) / len(results)
    row = (f"| all | | | {mean:.2f} | {figures(ours_total)} | {sums['centred_marked']}/{sums['centred']} | "
           f"{sums['right_marked']}/{sums['right']} | {sums['false_centred']} | "
           f"{sums['cells_at_stops']}/{sums['cells']} | |")
    if ref:
        rmean = sum(r["ref_chars"] for r in results) / len(results)
        row += f" {rmean:.2f} | {figures(ref_total)} |"
    lines.append(row)
    text = "\n".join(lines) + "\n"
    report = "formatted-truth-zones.md" if args.truth_zones else "formatted.md"
    with open(os.path.join(report_dir, report), "w", encoding="utf-8") as f:
        f.write(text)
    print(text)
    return 1 if any(r["status"] != 0 for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
