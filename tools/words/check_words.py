#!/usr/bin/env python3
"""The word reading's check on rendered pages: the clean 300-dpi pages of
the evaluation set (one per dev and test family) go through tarvisk-words;
per page, the number of words must be within MAX_WORD_ERROR percent of the
truth's, and the character accuracy (edit distance, whitespace folded, case
and twins folded) at least MIN_ACCURACY percent.

  check_words.py [--build DIR] [--data DIR] [--jobs N] [--min-accuracy P] [--max-word-error P]
                 [--pipeline]

--data names the language files to read with (default: the build's).
--pipeline reads the pages with tarvisk itself (the whole word pipeline, as
the host gets them), two-column pages with their column zones; the words
are then the whitespace-separated words of its text. A line per tier gives
the set's words found / words in the truth.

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

import engines  # noqa: E402
import evalset  # noqa: E402
import tiers  # noqa: E402
from score import edit_distance, fold_whitespace  # noqa: E402

# Twins a 12 x 12 grid cannot tell apart: case pairs of the same shape fold
# with lower-casing; the comma and the apostrophes (straight and closing
# single quote) fold here.
TWINS = str.maketrans({"'": ",", "\u2019": ","})


def fold(text):
    return fold_whitespace(text).lower().translate(TWINS)


def read_words(output, columns):
    """The recognised words of tarvisk-words' output in reading order. Lines
    come top to bottom; on a page of two columns a line may hold words of
    both, so the words left of the middle of all words are read first."""
    words = []  # (left, text) in output order
    for text in output.splitlines():
        if text.startswith("  ") and not text.startswith("    "):
            fields = text.split()
            words.append((int(fields[3]), int(fields[5]), fields[0]))
    if columns == 2 and words:
        middle = (min(w[0] for w in words) + max(w[1] for w in words)) // 2
        words = [w for w in words if w[0] < middle] + [w for w in words if w[0] >= middle]
    return [w[2] for w in words]


def page_words(words_tool, data, spec, image):
    """The words of tarvisk-words' stream (before the word pipeline)."""
    cmd = [words_tool, image, "--dpi", str(spec.dpi)] + (["--data", data] if data else [])
    done = subprocess.run(cmd, capture_output=True, encoding="cp1252", errors="replace")
    if done.returncode != 0:
        return None, f"{spec.name}: tarvisk-words failed: {done.stderr.strip()}"
    return read_words(done.stdout, spec.columns), None


def pipeline_words(tarvisk, data, spec, image):
    """The words of tarvisk's text, two-column pages read in column zones."""
    zones = spec.column_zones() if spec.columns > 1 else None
    with tempfile.NamedTemporaryFile("w", suffix=".zones") as f:
        f.write("".join(f"{l} {t} {r} {b}\n" for l, t, r, b in zones or []))
        f.flush()
        cmd = engines.tarvisk_command(tarvisk, [image], spec.dpi, f.name if zones else None)
        done = engines.run_measured(cmd[:1] + (["--data", data] if data else []) + cmd[1:])
    if done.status != 0:
        return None, f"{spec.name}: tarvisk failed with status {done.status}: {done.error}"
    return done.text.split(), None


def check_page(read, spec, image, truth_path):
    with open(truth_path, encoding="utf-8") as f:
        truth = f.read()
    words, error = read(spec, image)
    if error:
        return None, error
    t, r = fold(truth), fold(" ".join(words))
    accuracy = 100.0 * max(0, len(t) - edit_distance(t, r)) / max(1, len(t))
    return (len(truth.split()), len(words), accuracy), None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("TVK_BUILD_DIR", os.path.join(ROOT, "build")))
    parser.add_argument("--data", default=None)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--min-accuracy", type=float, default=95.0)
    parser.add_argument("--max-word-error", type=float, default=1.0)
    parser.add_argument("--pipeline", action="store_true", help="read the pages with tarvisk, zoned")
    args = parser.parse_args()
    pagegen = os.path.join(args.build, "tools", "pagegen", "tarvisk-pagegen")
    if args.pipeline:
        tarvisk = os.path.join(args.build, "cli", "tarvisk")
        read = lambda spec, image: pipeline_words(tarvisk, args.data, spec, image)  # noqa: E731
    else:
        words_tool = os.path.join(args.build, "tools", "words", "tarvisk-words")
        read = lambda spec, image: page_words(words_tool, args.data, spec, image)  # noqa: E731
    rows = tiers.load(tiers.DEFAULT_FILE)
    prose = evalset.read_prose()
    specs = [s for s in evalset.plan(rows, prose) if s.dpi == 300 and s.condition == "clean"]
    failed = 0
    sets = {}  # tier -> [truth words, words found, pages]
    with tempfile.TemporaryDirectory() as out:
        errors = evalset.render_all(pagegen, specs, prose, out, args.jobs)
        for e in errors:
            print(f"check_words: {e}", file=sys.stderr)
        if errors:
            return 1
        print(f"{'page':48} {'truth':>6} {'words':>6} {'error%':>7} {'chars%':>7}")
        for spec in specs:
            base = os.path.join(out, spec.name)
            result, error = check_page(read, spec, base + ".pbm", base + ".txt")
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
            tally = sets.setdefault(spec.tier, [0, 0, 0.0])
            tally[0] += truth_words
            tally[1] += words
            tally[2] += abs(words - truth_words)
    for tier, (truth_words, words, off) in sets.items():
        print(f"{'set ' + tier:48} {truth_words:6d} {words:6d} {100.0 * (words - truth_words) / max(1, truth_words):+7.2f}"
              f"  (pages off by {100.0 * off / max(1, truth_words):.2f} % in all)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
