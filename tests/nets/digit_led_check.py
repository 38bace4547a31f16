#!/usr/bin/python3
"""The digit figures of the network trainer's report, on a table of chunks:
a chunk the templates lead with a digit counts however the chain reads it
(a digit turned into a wrong letter is wrong, not left out), a chunk the
chain turns into a digit counts among those read as digits, and a digit
and its superscript count as one only in the folded share.

    digit_led_check.py"""

import os
import sys

import numpy as np

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "nettrain"))
import train_nets  # noqa: E402

SUP_ONE, SUP_TWO = 0xB9, 0xB2

# truth, template leader, chain's reading
CHUNKS = [
    ("5", "5", "5"),          # led and read as a digit, right
    ("5", "5", "s"),          # led by a digit, turned wrong: counts against the led
    ("S", "5", "S"),          # led by a digit, put right by the chain
    ("g", "g", "9"),          # turned into a digit: only among those read as digits
    (SUP_TWO, "2", "2"),      # a superscript read as its digit: right when folded
    ("1", "1", SUP_ONE),      # a digit read as its superscript: right when folded
    ("O", "0", "0"),          # led and read as a digit, wrong either way
    ("a", "a", "a"),          # neither
]


def code(c):
    return c if isinstance(c, int) else ord(c)


def main():
    truth, leader, chain = (np.array([code(row[i]) for row in CHUNKS]) for i in range(3))
    n = len(CHUNKS)
    d = train_nets.Samples(truth, leader, np.full(n, 500), np.full(n, 20),
                           np.zeros((n, train_nets.FEATURES), dtype=np.int64),
                           np.full((n, train_nets.FEATURES), -1))
    got = train_nets.digit_figures(d, chain)
    want = {"digit-led chunks": (6, 2 / 6, 4 / 6), "chunks read as digits": (4, 1 / 4, 2 / 4)}
    failed = 0
    for name, (count, right, folded) in want.items():
        g = got[name]
        if g[0] != count or not np.isclose(g[1], right) or not np.isclose(g[2], folded):
            print(f"{name}: got {g}, want {(count, right, folded)}")
            failed += 1
    print(f"{len(want) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
