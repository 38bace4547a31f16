#!/usr/bin/python3
"""Loss weights of the network trainer: on one input whose target is 1 in
a quarter of the samples, the output trained with those samples weighing
w settles where weighted cross-entropy has its minimum, p = w / (w + 3);
and the reject samples of a network's traffic carry the weight asked for
while whole glyphs keep 1.

    loss_weight_check.py"""

import os
import sys

import numpy as np

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "nettrain"))
import train_nets  # noqa: E402
from train_nets import nets  # noqa: E402


def settled_probability(weight):
    """The trained one-layer output's probability on a constant input whose
    target is 1 for a quarter of the samples (weight each) and 0 otherwise."""
    n = 400
    x = np.full((n, train_nets.FEATURES), 200, dtype=np.int64)
    targets = (np.arange(n) % 4 == 0).astype(np.float64)[:, None]
    weights = np.where(targets[:, 0] == 1, weight, 1.0)
    layers = nets.train(x, targets, hidden=0, epochs=300, qat_epochs=1, rate=0.02, seed=3,
                        batch=n, weights=weights)
    z = nets.real_sums(layers[-1], x[:1])[0, 0] * 3.0 / 512.0  # the logit the sum stands for
    return 1.0 / (1.0 + np.exp(-z))


def check_settling():
    for weight in (1.0, 3.0, 9.0):  # the minimum of weighted cross-entropy: w / (w + 3)
        want = weight / (weight + 3.0)
        got = settled_probability(weight)
        print(f"positive weight {weight}: p {got:.3f}, want {want:.3f}")
        assert abs(got - want) < 0.01, f"weight {weight}: p {got:.3f}, want {want:.3f}"


def check_reject_weights():
    n = train_nets.MIN_REJECTS
    rng = np.random.default_rng(5)
    x = rng.integers(0, 511, (3 * n, train_nets.FEATURES))
    truth = np.array([ord("l")] * n + [ord("/")] * n + [train_nets.REJECT] * n)
    s = train_nets.Samples(truth, truth, np.full(3 * n, 400), np.full(3 * n, 20), x, x)
    whole, rejects = train_nets.split_rejects(s)
    mine = np.ones(len(whole.truth), dtype=bool)
    rmine = np.ones(len(rejects.truth), dtype=bool)
    for weight in (1.0, 2.5):
        _, targets, outputs, weights = train_nets.with_rejects(whole, mine, rejects, rmine, [ord("l"), ord("/")],
                                                               weight)
        refusing = targets[:, outputs.index(train_nets.REJECT)] == 1
        assert refusing.sum() == n and np.all(weights[refusing] == weight) and np.all(weights[~refusing] == 1.0), \
            f"reject weight {weight}: weights {sorted(set(weights.tolist()))}"


def main():
    check_settling()
    check_reject_weights()
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
