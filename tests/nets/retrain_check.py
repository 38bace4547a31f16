#!/usr/bin/python3
"""Per-character networks of a given section trained afresh: a listed
network learns its own marked codes and outputs again from the training
samples (here one whose weights were wiped), and every network not listed
is kept byte for byte.

    retrain_check.py"""

import os
import sys
from types import SimpleNamespace

import numpy as np

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "nettrain"))
import reject_rein_check as synth  # noqa: E402
import train_nets  # noqa: E402

OH, ZERO = ord("O"), ord("0")


def tier(rng, n):
    """The slash/ell tier of the reject check and a second pair, O and 0,
    confused both ways: two confusion sets, so two networks."""
    whole, rejects = synth.tier(rng, n)
    oh, zero = np.full(train_nets.FEATURES, 110.0), np.full(train_nets.FEATURES, 170.0)
    pair = synth.joined(synth.samples(rng, [OH] * n, [ZERO] * n, 400, oh),
                        synth.samples(rng, [ZERO] * n, [OH] * n, 400, zero),
                        synth.samples(rng, [ZERO] * n, [ZERO] * n, 400, zero))
    return synth.joined(whole, pair), rejects


def wiped(net):
    layers, codes = net
    last = layers[-1]
    return layers[:-1] + [train_nets.nets.IntLayer(np.zeros_like(last.weights), last.biases, last.scale)], codes


def main():
    rng = np.random.default_rng(11)
    (s, s_rejects), (d, _) = tier(rng, 150), tier(rng, 100)
    trained = train_nets.rein_rejects("chars", train_nets.fit_chars(s, 16, 15, s_rejects), d)
    assert len(trained) == 2, f"{len(trained)} networks from two confusion pairs"
    # a section of two per-character networks and no other kind
    given = {"chars": [trained[0], wiped(trained[1])], "classmap": [], "digit": [], "group": []}
    before = [train_nets.nets.write_network(*n) for n in given["chars"]]
    work = os.environ.get("TMPDIR", "/tmp")
    path = os.path.join(work, f"retrain_check_{os.getpid()}.txt")
    try:
        write_samples(s, s_rejects, path)
        args = SimpleNamespace(train=path, hidden=16, epochs=15, noise=0.0, reject_weight=1.0)
        wiped_errors = train_nets.chain_errors(given, d)
        train_nets.retrain(given, [1], d, args)
    finally:
        os.remove(path)
    after = [train_nets.nets.write_network(*n) for n in given["chars"]]
    assert after[0] == before[0], "a network not listed changed"
    assert given["chars"][1][1] == trained[1][1], "the retrained network's codes changed"
    fixed, reference = train_nets.chain_errors(given, d), train_nets.chain_errors({**given, "chars": trained}, d)
    print(f"dev errors: wiped {wiped_errors}, retrained {fixed}, first trained {reference}")
    assert fixed < wiped_errors and fixed <= reference + 0.02 * len(d.truth), "the retrained network did not learn"
    for bad in ([2], [-1]):
        try:
            train_nets.retrain(given, bad, d, args)
        except SystemExit:
            continue
        raise AssertionError(f"--retrain {bad} of a section of two networks accepted")
    print("1 passed, 0 failed")
    return 0


def write_samples(s, rejects, path):
    """The samples in tvk-netsamples' line format (features halved back)."""
    with open(path, "w") as f:
        for part in (s, rejects):
            for k in range(len(part.truth)):
                head = [part.truth[k], part.leader[k], part.conf[k], 0, part.height[k]]
                f.write(" ".join(str(int(v)) for v in head + list(part.x[k] // 2)) + "\n")


if __name__ == "__main__":
    sys.exit(main())
