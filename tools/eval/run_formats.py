#!/usr/bin/env python3
"""Checks tarvisk's output formats on every page of the evaluation set: the
text that independent tools take back from the HTML (Python's html.parser),
the PDF (poppler's pdftotext) and the PostScript (Ghostscript's ps2ascii)
against the plain text after whitespace folding, pdfinfo and Ghostscript
open the files without a word on standard error, and grey scans of a few
pages (PGM, grey TIFF, JPEG) read within 0.2 points of the same page
scanned in 1 bit. Each
format's pages are counted as agreeing word for word, agreeing in their
characters only (the tool joined words or, for ps2ascii, laid the text out
in another order), or differing. Reads the pages run_eval.py rendered;
writes build/eval/formats.md."""
import argparse
import collections
import html.parser
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "fonts"))

import evalset  # noqa: E402
from score import char_accuracy  # noqa: E402
import tiers  # noqa: E402

FORMATS = ("html", "pdf", "ps")
GREY_PAGES = 4      # pages of each tier scanned grey
GREY_LIMIT = 0.2    # points a grey scan may lose against its PBM
TIMEOUT_S = 120


UNREADABLE = "~"  # the writers' mark of a character without a code; the text gives U+FFFD


def folded(text):
    return " ".join(text.replace("\ufffd", UNREADABLE).split())


def agreement(fmt, text, plain):
    """"words" when the text equals the plain text after folding, "characters" when only its characters do
    (in order; for PostScript in any order), else "differs"."""
    if folded(text) == plain:
        return "words"
    got, want = "".join(text.split()).replace("\ufffd", UNREADABLE), "".join(plain.split())
    same = collections.Counter(got) == collections.Counter(want) if fmt == "ps" else got == want
    return "characters" if same else "differs"


class HtmlText(html.parser.HTMLParser):
    """The text of an HTML page outside its scripts and title."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts, self.skip = [], 0

    def handle_starttag(self, tag, attrs):
        self.skip += tag in ("script", "title")

    def handle_endtag(self, tag):
        self.skip -= tag in ("script", "title")

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def run(cmd):
    done = subprocess.run(cmd, capture_output=True, timeout=TIMEOUT_S, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def write(tarvisk, page, dpi, fmt, out):
    status, _, err = run([tarvisk, "--quiet", "--dpi", str(dpi), "--format", fmt, "-o", out, page])
    return err.strip() if status else ""


def extracted(fmt, path):
    """(text, what the checking tools said on standard error) of one written file."""
    if fmt == "text":
        with open(path, encoding="utf-8") as f:
            return f.read(), ""
    if fmt == "html":
        p = HtmlText()
        with open(path, encoding="cp1252") as f:
            p.feed(f.read())
        p.close()
        return "".join(p.parts), ""
    if fmt == "pdf":
        _, _, info = run(["pdfinfo", path])
        _, text, err = run(["pdftotext", "-raw", path, "-"])
        return text, (info + err).strip()
    _, _, render = run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", path])
    _, text, err = run(["ps2ascii", path])
    return text, (render + err).strip()


def check_formats(tarvisk, work, name, image, dpi):
    """{format: (agreement, what went wrong or the tools said)} of one page."""
    base = os.path.join(work, name)
    if err := write(tarvisk, image, dpi, "text", base + ".text"):
        return {fmt: ("differs", f"the text failed: {err}") for fmt in FORMATS}
    plain = folded(extracted("text", base + ".text")[0])
    results = {}
    for fmt in FORMATS:
        out = f"{base}.{fmt}"
        if err := write(tarvisk, image, dpi, fmt, out):
            results[fmt] = ("differs", err)
            continue
        text, said = extracted(fmt, out)
        results[fmt] = (agreement(fmt, text, plain), said.splitlines()[0] if said else "")
    return results


# The optics of a scanner: the print's coverage softened a little before it
# is sampled, the same for the bilevel and the grey scan.
SCAN_BLUR_PX = 0.5


def grey_scans(pagegen, spec, pages_dir, base):
    """The page scanned twice from the same coverage, as a scanner in bilevel and in grey mode gives it:
    a PBM (coverage from half ink on) and a PGM, with a grey TIFF and a JPEG of the PGM."""
    pbm, pgm = base + "-scan.pbm", base + ".pgm"
    subprocess.run([pagegen] + spec.pagegen_args() +
                   ["--text", os.path.join(pages_dir, spec.name + ".para"), "--truth", base + "-scan.txt",
                    "-o", pbm, "--blur", str(SCAN_BLUR_PX), "--grey-out", pgm], check=True)
    tif, jpg = base + "-grey.tif", base + ".jpg"
    with open(tif, "wb") as f:
        subprocess.run(["pamtotiff", "-lzw", pgm], stdout=f, check=True, stderr=subprocess.DEVNULL)
    with open(jpg, "wb") as f:
        subprocess.run(["pnmtojpeg", "-quality=85", pgm], stdout=f, check=True)
    return pbm, base + "-scan.txt", {"PGM": pgm, "grey TIFF": tif, "JPEG": jpg}


def read_accuracy(tarvisk, image, dpi, truth):
    status, text, err = run([tarvisk, "--quiet", "--dpi", str(dpi), image])
    return char_accuracy(truth, text) if status == 0 else None


def check_grey(tarvisk, pagegen, work, spec, pages_dir):
    pbm, truth_path, scans = grey_scans(pagegen, spec, pages_dir, os.path.join(work, spec.name))
    with open(truth_path, encoding="utf-8") as f:
        truth = f.read()
    bilevel = read_accuracy(tarvisk, pbm, spec.dpi, truth)
    return spec, bilevel, {kind: read_accuracy(tarvisk, path, spec.dpi, truth) for kind, path in scans.items()}


def grey_specs(specs):
    """The first clean one-column pages of each tier."""
    chosen = []
    for tier in evalset.EVAL_TIERS:
        plain = [s for s in specs if s.tier == tier and s.condition == "clean" and s.columns == 1
                 and not s.is_layout()]
        chosen += plain[:GREY_PAGES]
    return chosen


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args()
    tarvisk = os.path.join(args.build, "cli", "tarvisk")
    pagegen = os.path.join(args.build, "tools", "pagegen", "tarvisk-pagegen")
    out_dir = os.path.join(args.build, "eval")
    pages_dir = os.path.join(out_dir, "pages")
    work = os.path.join(out_dir, "formats")
    os.makedirs(work, exist_ok=True)
    specs = evalset.plan(tiers.load(), evalset.read_prose())
    missing = [s.name for s in specs if not os.path.exists(os.path.join(pages_dir, s.name + ".pbm"))]
    if missing:
        sys.exit(f"eval: {len(missing)} pages are not rendered (first {missing[0]}); run run_eval.py first")
    print(f"eval: writing {len(specs)} pages in {len(FORMATS) + 1} formats", file=sys.stderr)
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        checked = list(pool.map(
            lambda s: (s, check_formats(tarvisk, work, s.name, os.path.join(pages_dir, s.name + ".pbm"), s.dpi)),
            specs))
        grey = list(pool.map(lambda s: check_grey(tarvisk, pagegen, work, s, pages_dir), grey_specs(specs)))
    lines = ["# Output formats", "",
             f"{len(specs)} pages written as text, HTML, PDF and PostScript; the text of each taken back by "
             "html.parser, pdftotext and ps2ascii and compared with the plain text after whitespace folding "
             "(\"words\"), or in its characters alone (\"characters\": in order, for PostScript in any order); "
             "pdfinfo and Ghostscript must say nothing on standard error.", "",
             "| format | words | characters | differs | tool warnings |", "|---|---|---|---|---|"]
    for fmt in FORMATS:
        kinds = collections.Counter(r[fmt][0] for _, r in checked)
        warned = sum(1 for _, r in checked if r[fmt][1])
        lines.append(f"| {fmt} | {kinds['words']} | {kinds['characters']} | {kinds['differs']} | {warned} |")
    lines.append("")
    for s, r in checked:
        notes = [f"{fmt} {r[fmt][0]}" + (f" ({r[fmt][1]})" if r[fmt][1] else "") for fmt in FORMATS
                 if r[fmt][0] == "differs" or r[fmt][1]]
        if notes:
            lines.append(f"- {s.name}: " + "; ".join(notes))
    lines += ["", "## Grey scans", "",
              f"The first {GREY_PAGES} clean one-column pages of each tier scanned as a scanner does, from "
              f"the print's anti-aliased coverage softened by a {SCAN_BLUR_PX}-pixel blur: in 1 bit (coverage "
              f"from half ink on, the PBM) and in grey (a PGM, a grey TIFF of it and a JPEG of it at quality "
              f"85); character % case-sensitive; a grey scan may lose at most {GREY_LIMIT} points against the "
              f"PBM.", "",
              "| page | tier | PBM | PGM | grey TIFF | JPEG |", "|---|---|---|---|---|---|"]
    worst = 0.0
    for spec, bilevel, scans in grey:
        cells = []
        for kind in ("PGM", "grey TIFF", "JPEG"):
            a = scans[kind]
            cells.append("failed" if a is None else f"{a:.2f}")
            if a is None or bilevel is None:
                worst = float("inf")
            else:
                worst = max(worst, bilevel - a)
        lines.append(f"| {spec.name} | {spec.tier} | {'failed' if bilevel is None else f'{bilevel:.2f}'} | "
                     + " | ".join(cells) + " |")
    lines += ["", f"Largest loss against the PBM: {worst:.2f} points (limit {GREY_LIMIT})."]
    report = os.path.join(out_dir, "formats.md")
    with open(report, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(f"eval: formats report written to {report}", file=sys.stderr)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
