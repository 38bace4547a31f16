#!/usr/bin/env python3
"""The word reading's check on rendered pages: the clean 300-dpi pages of
the evaluation set (one per dev and test family) go through tarvisk-words;
per page, the number of words must be within MAX_WORD_ERROR percent of the
truth's, and the character accuracy (edit distance, whitespace folded, case
and twins folded) at least MIN_ACCURACY percent.

  check_words.py [--build DIR] [--jobs N] [--min-accuracy P] [--max-word-error P]

Exit status 0 when every page passes, 1 otherwise.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "eval"))
sys.path.insert(0, os.path.join(ROOT, "tools", "fonts"))

import evalset  # noqa: E402
import tiers  # noqa: E402
from score import edit_distance, fold_whitespace  # noqa: E402

# Twins a 12 x 12 grid cannot tell apart: case pairs of the same shape fold
# with lower-casing; the comma and the apostrophe fold here.
TWINS = str.maketrans({"'": ","})


def fold(text):
    return fold_whitespace(text).lower().translate(TWINS)


def read_words(output):
    """The recognised words of tarvisk-words' output, page order."""
    words = []
    for line in output.splitlines():
        if line.startswith("  ") and not line.startswith("    "):
            words.append(line.split()[0])
    return words


def check_page(words_tool, spec, image, truth_path):
    with open(truth_path, encoding="utf-8") as f:
        truth = f.read()
    done = subprocess.run([words_tool, image, "--dpi", str(spec.dpi)], capture_output=True, text=True)
    if done.returncode != 0:
        return None, f"{spec.name}: tarvisk-words failed: {done.stderr.strip()}"
    words = read_words(done.stdout)
    t, r = fold(truth), fold(" ".join(words))
    accuracy = 100.0 * max(0, len(t) - edit_distance(t, r)) / max(1, len(t))
    return (len(truth.split()), len(words), accuracy), None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("TVK_BUILD_DIR", os.path.join(ROOT, "build")))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--min-accuracy", type=float, default=95.0)
    parser.add_argument("--max-word-error", type=float, default=1.0)
    args = parser.parse_args()
    pagegen = os.path.join(args.build, "tools", "pagegen", "tarvisk-pagegen")
    words_tool = os.path.join(args.build, "tools", "words", "tarvisk-words")
    rows = tiers.load(tiers.DEFAULT_FILE)
    prose = evalset.read_prose()
    specs = [s for s in evalset.plan(rows, prose) if s.dpi == 300 and s.condition == "clean"]
    failed = 0
    with tempfile.TemporaryDirectory() as out:
        errors = evalset.render_all(pagegen, specs, prose, out, args.jobs)
        for e in errors:
            print(f"check_words: {e}", file=sys.stderr)
        if errors:
            return 1
        print(f"{'page':48} {'truth':>6} {'words':>6} {'error%':>7} {'chars%':>7}")
        for spec in specs:
            base = os.path.join(out, spec.name)
            result, error = check_page(words_tool, spec, base + ".pbm", base + ".txt")
            if error:
                print(f"check_words: {error}", file=sys.stderr)
                failed += 1
                continue
            truth_words, words, accuracy = result
            word_error = 100.0 * abs(words - truth_words) / max(1, truth_words)
            ok = word_error <= args.max_word_error and accuracy >= args.min_accuracy
            failed += 0 if ok else 1
            print(f"{spec.name:48} {truth_words:6d} {words:6d} {word_error:7.2f} {accuracy:7.2f}"
                  f"{'' if ok else '  FAIL'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
