#!/usr/bin/env python3
"""Character counts of the recognised text against the truth, per set of
the evaluation (two-column pages read with their column zones), from the
pages make eval rendered: how far segmentation over- or under-counts.

  char_counts.py [--build DIR] [--sets tight,eroded,clean] [--dpi 300]
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "fonts"))

import engines  # noqa: E402
import evalset  # noqa: E402
import tiers  # noqa: E402
from score import fold_whitespace  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--sets", default="tight,eroded,clean")
    parser.add_argument("--dpi", type=int, default=300)
    args = parser.parse_args()
    tarvisk = os.path.join(args.build, "cli", "tarvisk")
    pages_dir = os.path.join(args.build, "eval", "pages")
    specs = evalset.plan(tiers.load(), evalset.read_prose())
    print("| set | pages | truth chars | read chars | difference |")
    print("|---|---|---|---|---|")
    for condition in args.sets.split(","):
        truth_n = read_n = pages = 0
        for s in specs:
            if s.condition != condition or s.dpi != args.dpi:
                continue
            image = os.path.join(pages_dir, s.name + ".pbm")
            with open(os.path.join(pages_dir, s.name + ".txt"), encoding="utf-8") as f:
                truth_n += len(fold_whitespace(f.read()))
            run = engines.run_tarvisk(tarvisk, image, s.dpi, s.column_zones() if s.columns > 1 else None)
            read_n += len(fold_whitespace(run.text)) if run.status == 0 else 0
            pages += 1
        if truth_n:
            print(f"| {condition} {args.dpi} | {pages} | {truth_n} | {read_n} | {100 * (read_n - truth_n) / truth_n:+.1f} % |")


if __name__ == "__main__":
    main()
