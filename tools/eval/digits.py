#!/usr/bin/env python3
"""How many numbers of the truth tarvisk reads right on the rendered eval pages.

  digits.py [--build DIR] [--pages DIR] [--jobs N] [--select TEXT] [--misses]

A number is a run of digits with inner ',', '.', ':' or '/' (such as 1,500 or
6:05). Per page, the numbers of the truth and of the output are tallied and
a number counts as right as often as it occurs in both; two-column pages are
read with their column zones, as the report's "Read with zones" table does.
With --misses, each page's numbers of the truth that were not read are
listed with the output words that stand in their place.
Run `make eval` first: it renders the pages into BUILD/eval/pages.
"""
import argparse
import collections
import concurrent.futures
import difflib
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "fonts"))
sys.path.insert(0, HERE)

import engines  # noqa: E402
import evalset  # noqa: E402
import tiers  # noqa: E402

NUMBER = re.compile(r"\d+(?:[,.:/]\d+)*")


def numbers(text):
    return collections.Counter(NUMBER.findall(text))


def page_tally(tarvisk, pages, spec):
    with open(os.path.join(pages, spec.name + ".txt"), encoding="utf-8") as f:
        truth_text = f.read()
    truth = numbers(truth_text)
    zones = spec.column_zones() if spec.columns > 1 else None
    out = engines.run_tarvisk(tarvisk, os.path.join(pages, spec.name + ".pbm"), spec.dpi, zones)
    text = out.text if out.status == 0 else ""
    read = numbers(text)
    return spec.name, sum(truth.values()), sum((truth & read).values()), misses(truth_text, text, truth - read)


def misses(truth_text, text, missing):
    """Each missing number with the output word aligned to its truth word."""
    if not missing:
        return []
    truth_words, out_words = truth_text.split(), text.split()
    matcher = difflib.SequenceMatcher(None, truth_words, out_words, autojunk=False)
    found = []
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag == "equal":
            continue
        got = " ".join(out_words[j1:j2])
        for w in truth_words[i1:i2]:
            if any(n in missing for n in NUMBER.findall(w)):
                found.append((w, got))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--pages", default=None, help="rendered pages (default BUILD/eval/pages)")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--select", default="", help="only pages whose name holds this text")
    parser.add_argument("--misses", action="store_true", help="list the numbers not read and what stands there")
    args = parser.parse_args()
    pages = args.pages or os.path.join(args.build, "eval", "pages")
    tarvisk = os.path.join(args.build, "cli", "tarvisk")
    specs = [s for s in evalset.plan(tiers.load(), evalset.read_prose()) if args.select in s.name]
    specs = [s for s in specs if os.path.exists(os.path.join(pages, s.name + ".pbm"))]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(lambda s: page_tally(tarvisk, pages, s), specs))
    sets = collections.defaultdict(lambda: [0, 0])
    for name, total, right, missed in rows:
        if args.misses:
            for truth_word, got in missed:
                print(f"{name}: {truth_word!r} -> {got!r}")
        for key in ("all", name.split("-")[0]):
            sets[key][0] += total
            sets[key][1] += right
    for key, (total, right) in sorted(sets.items()):
        print(f"{key:6s} numbers {total:5d} right {right:5d} ({100 * right / max(total, 1):.1f}%)")


if __name__ == "__main__":
    main()
