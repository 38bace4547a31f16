#!/usr/bin/python3
"""The line-confidence trainer's weighting: every right reading stays once
and every wrong one counts WRONG_WEIGHT times, each with its own inputs
and label, in a fixed order (the fit is deterministic).

    conf_weight_check.py"""

import os
import sys

import numpy as np

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "nettrain"))
import train_conf  # noqa: E402


def main():
    x = np.arange(10).reshape(5, 2)
    y = np.array([True, False, True, True, False])
    wx, wy = train_conf.weighted(x, y)
    wx2, wy2 = train_conf.weighted(x, y)
    assert np.array_equal(wx, wx2) and np.array_equal(wy, wy2), "weighting is not deterministic"
    assert len(wx) == len(wy)
    for row, label in zip(x, y):
        copies = np.all(wx == row, axis=1)
        expected = 1 if label else train_conf.WRONG_WEIGHT
        assert copies.sum() == expected, f"reading {row} counts {copies.sum()} times, not {expected}"
        assert np.all(wy[copies] == label), f"reading {row} lost its label"
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
