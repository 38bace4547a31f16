#!/usr/bin/python3
"""The digit figures of the network trainer's report, on a table of chunks:
a chunk the templates lead with a digit counts however the chain reads it
(a digit turned into a wrong letter is wrong, not left out), a chunk the
chain turns into a digit counts among those read as digits, and a digit
and its superscript count as one only in the folded share. And the digit
rule of the trainer's chain reads the confidence the per-character merge
left: a doubtful digit that its network lifts above 700 is not re-read.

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


def samples(truth, leader, conf, height):
    n = len(truth)
    return train_nets.Samples(np.array(truth), np.array(leader), np.array(conf), np.array(height),
                              np.zeros((n, train_nets.FEATURES), dtype=np.int64),
                              np.full((n, train_nets.FEATURES), -1))


def fixed_net(codes, biases):
    """A one-layer network whose last-layer sums are set by its biases alone."""
    layer = train_nets.nets.IntLayer(np.zeros((len(codes), train_nets.FEATURES)), biases, 4096)
    return [layer], codes


def figures_failed():
    truth, leader, chain = (np.array([code(row[i]) for row in CHUNKS]) for i in range(3))
    d = samples(truth, leader, [500] * len(CHUNKS), [20] * len(CHUNKS))
    got = train_nets.digit_figures(d, chain)
    want = {"digit-led chunks": (6, 2 / 6, 4 / 6), "chunks read as digits": (4, 1 / 4, 2 / 4)}
    failed = 0
    for name, (count, right, folded) in want.items():
        g = got[name]
        if g[0] != count or not np.isclose(g[1], right) or not np.isclose(g[2], folded):
            print(f"{name}: got {g}, want {(count, right, folded)}")
            failed += 1
    return failed


def gate_failed():
    """Two '5's the templates give at 650 that the digit network reads as 's':
    the tall one's network agrees with the template and lifts it to its own
    score, the short one no network sees."""
    five, ess = ord("5"), ord("s")
    d = samples([five, ess], [five, five], [650, 650], [20, 8])
    lifted = train_nets.nets.score_map(train_nets.last_sums(fixed_net([five], [60])[0], d.x[:1]))[0][0]
    models = {"chars": [fixed_net([five | train_nets.MARKER, ord("S")], [60, -60])], "classmap": [],
              "digit": [fixed_net([five, ess], [-60, 60])], "group": []}
    chain = train_nets.chain_of(models, ["chars", "classmap", "digit"], d)
    if lifted <= train_nets.DOUBTFUL or list(chain) != [five, ess]:
        print(f"digit rule after the merge: lifted to {lifted}, read {[chr(c) for c in chain]}, want ['5', 's']")
        return 1
    return 0


def main():
    failed = figures_failed() + gate_failed()
    print(f"{3 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
