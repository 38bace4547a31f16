"""Case and punctuation figures of tarvisk on the clean 300-dpi eval pages.

Reads each page (two-column pages with their column zones, as the eval
does), aligns the whitespace-folded output with the truth character by
character and reports, per tier:
- twin letters (c o s u v w x z in either case, whose capital and small
  forms differ only in size): the share read exactly, and the case errors
  among them;
- periods and commas: the share read exactly, and what they were read as;
- quote marks and colons: the same (a quote in any of its opening,
  closing or low forms counts as read);
- case errors over all letters (read as the same letter in the other case).

Usage: python3 tools/eval/marks.py [build dir] [pages dir] [--data DIR] [--list GROUP] [--columns N]
The pages come from `make eval` (build/eval/pages); --data reads with other
language data (to try a table change before it is committed); --list prints
every miss of one group ("period/comma", "quotes", "colon/semicolon",
"twins") with its page and the text around it; --columns keeps the pages
of that many columns only; --page-zone reads one-column pages with one zone
over the whole page.
"""
import argparse
import collections
import difflib
import os
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fonts"))
import engines  # noqa: E402
import evalset  # noqa: E402
import tiers  # noqa: E402

TWINS = set("cosuvwxzCOSUVWXZ")
MARKS = {"period/comma": set(".,"), "quotes": set("\"'"), "colon/semicolon": set(":;")}
# The forms a straight quote of the truth may rightly take: the language's
# opening and closing (or low) forms of the same kind of mark.
QUOTE_FORMS = {'"': set('"\u201c\u201d\u201e'), "'": set("'\u2018\u2019\u201a")}
SELECT = "300-clean"


def aligned(truth, out):
    """For each truth character, the output character aligned with it, or None."""
    got = [None] * len(truth)
    for op, a1, a2, b1, b2 in difflib.SequenceMatcher(None, truth, out, autojunk=False).get_opcodes():
        if op == "equal" or (op == "replace" and a2 - a1 == b2 - b1):
            for k in range(a2 - a1):
                got[a1 + k] = out[b1 + k]
    return got


def miss_line(page, truth, got, at, reach=18):
    """The page, the truth around position at and what was read there."""
    lo, hi = max(0, at - reach), min(len(truth), at + reach + 1)
    read = "".join(o if o is not None else "_" for o in got[lo:hi])
    return f"{page}: {truth[lo:hi]!r} read {read!r} ({truth[at]!r} -> {got[at] if got[at] is not None else '?'!r})"


class Tally:
    def __init__(self):
        self.seen = collections.Counter()
        self.right = collections.Counter()
        self.misread = collections.defaultdict(collections.Counter)
        self.case_errors = 0
        self.twin_case_errors = 0
        self.misses = []

    def add(self, truth, out, page="", listed=None):
        got = aligned(truth, out)
        for at, (t, o) in enumerate(zip(truth, got)):
            groups = [name for name, chars in MARKS.items() if t in chars]
            if t in TWINS:
                groups.append("twins")
            if t.isalpha() and o is not None and o != t and o.lower() == t.lower():
                self.case_errors += 1
                self.twin_case_errors += t in TWINS
            for g in groups:
                self.seen[g] += 1
                if o == t or (g == "quotes" and o in QUOTE_FORMS[t]):
                    self.right[g] += 1
                else:
                    self.misread[g][(t, o if o is not None else "?")] += 1
                    if g == listed:
                        self.misses.append(miss_line(page, truth, got, at))

    def lines(self, tier):
        yield f"{tier}: case errors {self.case_errors} (twins {self.twin_case_errors})"
        for g in ["twins"] + list(MARKS):
            n = self.seen[g]
            if not n:
                continue
            worst = ", ".join(f"{t!r}->{o!r} {c}" for (t, o), c in self.misread[g].most_common(6))
            yield f"  {g:16s} {100.0 * self.right[g] / n:5.1f} % of {n}  {worst}"


def read_page(build, pages, spec, data, page_zone=False):
    with open(os.path.join(pages, spec.name + ".txt"), encoding="utf-8") as f:
        truth = " ".join(f.read().split())
    zones = spec.column_zones() if spec.columns > 1 else [spec.page_zone()] if page_zone else None
    tarvisk = os.path.join(build, "cli", "tarvisk")
    page = os.path.join(pages, spec.name + ".pbm")
    if data:
        with tempfile.NamedTemporaryFile("w", suffix=".zones") as f:
            f.write("".join(f"{l} {t} {r} {b}\n" for l, t, r, b in zones or []))
            f.flush()
            cmd = engines.tarvisk_command(tarvisk, [page], spec.dpi, f.name if zones else None)
            run = engines.run_measured(cmd[:1] + ["--data", data] + cmd[1:])
    else:
        run = engines.run_tarvisk(tarvisk, page, spec.dpi, zones)
    return spec, truth, " ".join(run.text.split())


def main():
    parser = argparse.ArgumentParser(description="Case and punctuation figures on the clean 300-dpi pages.")
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("pages", nargs="?", help="the rendered pages (default: BUILD/eval/pages)")
    parser.add_argument("--data", help="language data directory to read with")
    parser.add_argument("--list", choices=["twins"] + list(MARKS), help="print every miss of this group")
    parser.add_argument("--columns", type=int, help="read only the pages of this many columns")
    parser.add_argument("--page-zone", action="store_true", help="read one-column pages with one zone over the page")
    args = parser.parse_args()
    build, data = args.build, args.data
    pages = args.pages or os.path.join(build, "eval", "pages")
    specs = [s for s in evalset.plan(tiers.load(), evalset.read_prose()) if SELECT in s.name
             and args.columns in (None, s.columns)]
    tallies = collections.defaultdict(Tally)
    with ThreadPoolExecutor(max_workers=4) as pool:
        for spec, truth, out in pool.map(lambda s: read_page(build, pages, s, data, args.page_zone), specs):
            tallies[spec.tier].add(truth, out, spec.name, args.list)
    for tier in evalset.EVAL_TIERS:
        for line in tallies[tier].lines(tier):
            print(line)
        for line in tallies[tier].misses:
            print("    " + line)


if __name__ == "__main__":
    main()
