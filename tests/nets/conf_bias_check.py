#!/usr/bin/python3
"""The line-confidence trainer's bias tuning holds every print condition to
the limit on wrong readings at 900 or more: a few wrong sure readings of
tight print are not hidden among many right clean ones, and the bias goes
no lower than it must (the clean readings stay at 900 or more).

    conf_bias_check.py"""

import os
import sys

import numpy as np

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "nettrain"))
import nets  # noqa: E402
import train_conf  # noqa: E402


def main():
    # One unit on one input: 2000 reads 999, 700 reads about 940; one bias
    # step (512 input units) takes 700 below 900 and leaves 2000 above it.
    layers = [nets.IntLayer([[1]], [0], nets.MAX_SCALE)]
    clean, tight = 4000, 100
    x = np.array([[2000]] * clean + [[700]] * tight)
    y = np.array([True] * clean + [False] * 10 + [True] * (tight - 10))
    conditions = np.array(["clean"] * clean + ["tight"] * tight)
    before = train_conf.calibrated(layers, x)
    assert before.min() >= 900, "the fixture's readings do not all start at 900 or more"
    assert np.mean(~y) <= train_conf.MAX_HIGH_ERROR, "the fixture is not within the limit overall"
    tuned = train_conf.stricter(layers, x, y, conditions)
    after = train_conf.calibrated(tuned, x)
    for condition in ("clean", "tight"):
        high = (after >= 900) & (conditions == condition)
        wrong = np.mean(~y[high]) if high.any() else 0.0
        assert wrong <= train_conf.MAX_HIGH_ERROR, f"{condition}: {100 * wrong:.1f}% of the readings at 900+ wrong"
    assert np.all(after[conditions == "clean"] >= 900), "the bias went lower than the limit asks"
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
