#!/usr/bin/env python3
"""Measures how often tarvisk gives a word the right style on the fonts
set (tools/eval/fontset.py): per word read right, whether its font is bold,
italic, serif and fixed pitch as the page's truth says, and its point size
within 1 pt; with the page's character accuracy beside. Each word's font is
the one its PLYX text ('c' and 'f' records) gives its first character.
Tesseract's character accuracy on each page stands beside ours (its LSTM
engine names no fonts, so only characters are compared). The pages whose
font records tarvisk's PLYX reader reads back into the character records
are counted (tools/eval/plyx_fonts.py). Writes BUILD/eval/fonts.md.

  run_fonts.py [--build DIR] [--jobs N] [--out DIR] [--no-reference]
"""
import argparse
import difflib
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "fonts"))

import engines  # noqa: E402
import evalset  # noqa: E402
import fontset  # noqa: E402
import plyx_fonts  # noqa: E402
import score  # noqa: E402
import tiers  # noqa: E402

RECORD = re.compile(r'\[([A-Za-z])((?:;(?:"[^"]*"|[^;\]]*))*)\]')
ATTRIBUTES = ("bold", "italic", "serif", "pitch", "size")


def plyx_words(text):
    """(word, font fields) of every word of a PLYX text, in reading order;
    font fields are the 'f' record's fields of the font current at the
    word's first character, or None."""
    fonts, current, words = {}, None, []
    word, word_font = [], None

    def end():
        nonlocal word, word_font
        if word:
            words.append(("".join(word), word_font))
        word, word_font = [], None

    pos = 0
    while pos < len(text):
        m = RECORD.match(text, pos)
        if not m:
            if text[pos] not in "\r\n":
                if not word:
                    word_font = current
                word.append(text[pos])
            pos += 1
            continue
        letter, fields = m.group(1), [f.strip('"') for f in m.group(2).split(";")[1:]]
        if letter == "f" and fields:
            fonts[fields[0]] = fields
        elif letter == "c" and fields:
            current = fonts.get(fields[0], current)
            if current is None:
                current = ("pending", fields[0])
        elif letter in "hyspXt":
            end()
        pos = m.end()
    end()
    # 'c' may name a font whose 'f' record follows later in the text.
    return [(w, fonts.get(f[1]) if isinstance(f, tuple) else f) for w, f in words]


def judged(truth, font):
    """{attribute: right} of one word, None when it has no font."""
    if not font or len(font) < 10:
        return None
    text, bold, italic, serif, fixed, points = truth
    style = font[2]
    return {
        "bold": (style in ("B", "T")) == (bold == "True"),
        "italic": (style in ("I", "T")) == (italic == "True"),
        "serif": (font[3] == "q") == (serif == "True"),
        "pitch": (font[5] == "F") == (fixed == "True"),
        "size": abs(int(font[9]) - float(points)) <= 1,
    }


def measure_page(tarvisk, tesseract, page, out_dir):
    base = os.path.join(out_dir, page.name)
    plain = engines.run_tarvisk(tarvisk, base + ".pbm", fontset.DPI)
    ref = engines.run_tesseract(tesseract, base + ".pbm", fontset.DPI) if tesseract else None
    plyx = subprocess.run([tarvisk, "--quiet", "--dpi", str(fontset.DPI), "--format", "plyx", "-o", base + ".plyx",
                           "--lcs", base + ".lcs", base + ".pbm"], capture_output=True, text=True)
    truth_text = open(base + ".txt", encoding="utf-8").read()
    chars = score.score_page(truth_text, plain.text).chars
    ref_chars = score.score_page(truth_text, ref.text).chars if ref and ref.status == 0 else None
    truth = [line.rstrip("\n").split("\t") for line in open(base + ".words", encoding="utf-8")]
    read = plyx_words(open(base + ".plyx", encoding="latin-1").read()) if plyx.returncode == 0 else []
    if plyx.returncode == 0:
        with open(base + ".plyx", "rb") as f, open(base + ".lcs", "rb") as g:
            font_problem = plyx_fonts.page_problem(f.read(), g.read())
    else:
        font_problem = f"tarvisk failed with status {plyx.returncode}"
    matcher = difflib.SequenceMatcher(None, [t[0] for t in truth], [w for w, _ in read], autojunk=False)
    counts = {a: [0, 0] for a in ATTRIBUTES}
    unfonted = 0
    for block in matcher.get_matching_blocks():
        for i in range(block.size):
            j = judged(truth[block.a + i], read[block.b + i][1])
            if j is None:
                unfonted += 1
                continue
            for a in ATTRIBUTES:
                counts[a][0] += j[a]
                counts[a][1] += 1
    return page, chars, ref_chars, counts, unfonted, len(truth), font_problem


def pct(right, total):
    return f"{100.0 * right / total:.1f}" if total else "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--out", help="directory of the pages and the report (default: BUILD/eval)")
    parser.add_argument("--no-reference", action="store_true", help="do not run Tesseract")
    args = parser.parse_args()
    tesseract = None if args.no_reference else engines.find_tesseract()
    if not tesseract and not args.no_reference:
        print("eval: tesseract with English data is not installed; no reference figures", file=sys.stderr)
    tarvisk = os.path.join(args.build, "cli", "tarvisk")
    pagegen = os.path.join(args.build, "tools", "pagegen", "tarvisk-pagegen")
    report_dir = args.out or os.path.join(args.build, "eval")
    out_dir = os.path.join(report_dir, "fonts")
    os.makedirs(out_dir, exist_ok=True)
    pages = fontset.plan(tiers.load(), evalset.read_prose())
    print(f"eval: rendering {len(pages)} font pages into {out_dir}", file=sys.stderr)
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        errors = [e for e in pool.map(lambda p: fontset.render(pagegen, p, out_dir), pages) if e]
        if errors:
            sys.exit("eval: cannot render the fonts set:\n  " + "\n  ".join(errors))
        results = list(pool.map(lambda p: measure_page(tarvisk, tesseract, p, out_dir), pages))
    lines = ["# Fonts set", "",
             "Per word read right: how often its font's bold, italic, serif and fixed-pitch answers and its "
             "point size (within 1 pt) agree with the page's truth; characters right, ours and Tesseract's "
             "(a reference only; it names no fonts).", "",
             "| page | tier | kind | chars % | tesseract % | words | matched | no font | bold % | italic % | "
             "serif % | pitch % | size % |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    groups = {}
    for page, chars, ref_chars, counts, unfonted, total, _ in results:
        matched = counts["size"][1] + unfonted
        acc = pct(chars.total - chars.errors, chars.total)
        ref_acc = pct(ref_chars.total - ref_chars.errors, ref_chars.total) if ref_chars else "-"
        lines.append(f"| {page.name} | {page.tier} | {page.kind} | {acc} | {ref_acc} | {total} | {matched} | "
                     f"{unfonted} | " +
                     " | ".join(pct(*counts[a]) for a in ATTRIBUTES) + " |")
        for key in ((page.tier, page.kind), (page.tier, "all")):
            g = groups.setdefault(key, {a: [0, 0] for a in ATTRIBUTES} | {"chars": [0, 0], "ref": [0, 0], "unfonted": [0, 0]})
            for a in ATTRIBUTES:
                g[a][0] += counts[a][0]
                g[a][1] += counts[a][1]
            g["chars"][0] += chars.total - chars.errors
            g["chars"][1] += chars.total
            if ref_chars:
                g["ref"][0] += ref_chars.total - ref_chars.errors
                g["ref"][1] += ref_chars.total
            g["unfonted"][0] += unfonted
    lines += ["", "| tier | kind | chars % | tesseract % | words judged | no font | bold % | italic % | serif % | "
              "pitch % | size % |", "|---|---|---|---|---|---|---|---|---|---|---|"]
    for (tier, kind), g in sorted(groups.items()):
        lines.append(f"| {tier} | {kind} | {pct(*g['chars'])} | {pct(*g['ref'])} | {g['size'][1]} | "
                     f"{g['unfonted'][0]} | " +
                     " | ".join(pct(*g[a]) for a in ATTRIBUTES) + " |")
    lines += ["", plyx_fonts.report_line({r[0].name: r[6] for r in results})]
    report = "\n".join(lines) + "\n"
    with open(os.path.join(report_dir, "fonts.md"), "w", encoding="utf-8") as f:
        f.write(report)
    print(report)


if __name__ == "__main__":
    main()
