#!/usr/bin/python3
"""The per-character networks' reject output on glyphs the templates are
sure of: a slash that the templates read at 900, shaped like the partial
glyphs a network learns to refuse, stays a slash when the engine hands it
to the network (without a lexicon it hands chunks at any confidence), while
the reject samples are still refused; and the refusals a rein allows: a
rare mark may not take the whole allowance; and an output set afresh
from the top of its range (a given network's) comes back from refusing
nothing; and the --rein option's values.

    reject_rein_check.py"""

import os
import sys

import numpy as np

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "nettrain"))
import train_nets  # noqa: E402

SLASH, ELL = ord("/"), ord("l")


def samples(rng, truth, leader, conf, centre):
    n = len(truth)
    x = np.clip(centre + rng.normal(0, 15, (n, train_nets.FEATURES)), 0, 255)
    return train_nets.Samples(np.array(truth), np.array(leader), np.full(n, conf), np.full(n, 20),
                              2 * np.round(x).astype(np.int64), np.full((n, train_nets.FEATURES), -1))


def joined(*parts):
    return train_nets.Samples(*(np.concatenate(a) for a in zip(*parts)))


def tier(rng, n):
    """Whole glyphs (doubtful slashes and ells confused both ways, and sure
    slashes, cleaner than the doubtful ones) and reject samples whose shape
    lies nearer the sure slashes'."""
    slash, ell = np.full(train_nets.FEATURES, 80.0), np.full(train_nets.FEATURES, 200.0)
    clean, reject = slash + 40, slash + 70
    whole = joined(samples(rng, [SLASH] * n, [ELL] * n, 400, slash), samples(rng, [ELL] * n, [SLASH] * n, 400, ell),
                   samples(rng, [ELL] * n, [ELL] * n, 400, ell), samples(rng, [SLASH] * (4 * n), [SLASH] * (4 * n), 900, clean))
    return whole, samples(rng, [train_nets.REJECT] * (2 * n), [SLASH] * (2 * n), 400, reject)


def refused(model, s):
    """Chunks led by a marked code whose network's winner is the reject output."""
    out = np.zeros(len(s.truth), dtype=bool)
    for layers, codes in model:
        marked = [c & ~train_nets.MARKER for c in codes if c & train_nets.MARKER]
        use = np.flatnonzero(np.isin(s.leader, marked))
        winners = np.argmax(train_nets.last_sums(layers, s.x[use]), axis=1)
        out[use] = np.array([c & ~train_nets.MARKER for c in codes])[winners] == train_nets.REJECT
    return out


def check_allowance():
    ells, ticks = [ELL] * 2000, [ord("'")] * 30
    truth = np.array(ells + ticks)
    cases = [  # refused ells, refused ticks, allowed
        (0, 0, True), (8, 0, True), (9, 0, False), (0, 1, False), (8, 1, False)]
    for lost_ells, lost_ticks, allowed in cases:
        refused = np.zeros(len(truth), dtype=bool)
        refused[:lost_ells] = True
        refused[2000:2000 + lost_ticks] = True
        got = train_nets.refusals_allowed(refused, truth)
        assert got == allowed, f"{lost_ells} ells and {lost_ticks} ticks refused: allowed {got}"
    few = np.array([ELL] * 2000 + [ord("'")] * 5)  # too rare to count alone
    refused = np.zeros(len(few), dtype=bool)
    refused[2000] = True
    assert train_nets.refusals_allowed(refused, few), "a code seen 5 times counts alone"


def check_rein_option():
    """--rein alone sets every reject output afresh; with a list, those."""
    given = ["all", "--nets", "section.n", "--dev", "dev.txt"]
    for extra, want in (([], None), (["--rein"], train_nets.ALL_NETS), (["--rein", "all"], train_nets.ALL_NETS),
                        (["--rein", "3,0"], [3, 0]), (["--rein", "--measure", "held.txt"], train_nets.ALL_NETS)):
        got = train_nets.parse_args(given + extra).rein
        assert got == want, f"{' '.join(extra)}: rein {got!r}, want {want!r}"


def check_rein_past_bias():
    """A reject row whose sum the bias cannot lower far enough (hidden units
    that are on for every input carry it) is reined by its weights as finely
    as by a bias: it refuses nearly the reject samples that the best
    threshold on the reject output's lead refuses within the allowance."""
    rng = np.random.default_rng(3)
    n = 4000
    tell = np.concatenate([rng.normal(-1, 1, n), rng.normal(1.5, 1, n // 4)])  # whole glyphs, then rejects
    truth = np.array([ELL] * n + [train_nets.REJECT] * (n // 4))
    units = 41  # one that tells rejects, the rest on for every input, as in a trained layer
    x = np.zeros((len(tell), units), dtype=np.int64)
    x[:, 0] = np.clip(np.round(100 * tell), -499, 499)
    x[:, 1:] = 300 + rng.integers(-50, 50, (len(tell), units - 1))
    hidden = train_nets.nets.IntLayer(np.eye(units, dtype=np.int64) * 127, np.zeros(units), 2000)
    out = train_nets.nets.IntLayer([[0] * units, [127] + [40] * (units - 1)], [0, 0], 300)
    layers, codes = [hidden, out], [ELL | train_nets.MARKER, train_nets.REJECT]
    whole = truth != train_nets.REJECT
    reined = train_nets.rein_reject(layers, codes, x[whole], truth[whole], from_top=True)
    assert reined[-1].biases[1] == -128, "the bias alone reached the allowance: no test of the weights"
    below = train_nets.nets.int_forward(layers[:-1], x)[-1][1]
    lead = train_nets.nets.int_layer(out, below)[0] @ np.array([-1, 1])
    best = np.quantile(lead[whole], 1 - train_nets.MAX_FALSE_REJECT)  # the threshold that uses the allowance
    ideal = np.mean(lead[~whole] > best)
    refused = np.argmax(train_nets.last_sums(reined, x), axis=1) == 1
    print(f"past the bias: whole glyphs refused {np.mean(refused[whole]):.4f}, rejects {np.mean(refused[~whole]):.3f}"
          f" (best threshold {ideal:.3f})")
    assert np.mean(refused[whole]) <= train_nets.MAX_FALSE_REJECT, "the rein allows too many refusals"
    assert np.mean(refused[~whole]) >= 0.9 * ideal, "the rein overshoots the allowance"


def main():
    check_allowance()
    check_rein_option()
    check_rein_past_bias()
    rng = np.random.default_rng(7)
    (s, s_rejects), (d, _) = tier(rng, 150), tier(rng, 100)
    model = train_nets.rein_rejects("chars", train_nets.fit_chars(s, 16, 15, s_rejects), d)
    assert model and any(train_nets.REJECT in codes for _, codes in model), "no network learned to refuse"
    h, h_rejects = tier(rng, 100)
    sure = (h.truth == SLASH) & (h.conf >= train_nets.DOUBTFUL)
    lost = np.mean(refused(model, h)[sure])
    kept = np.mean(refused(model, h_rejects))
    print(f"sure slashes refused {lost:.3f}, reject samples refused {kept:.3f}")
    assert lost <= 0.01, "the reject output refuses glyphs the templates are sure of"
    assert kept >= 0.5, "the reject output no longer refuses the reject samples"
    # Set afresh, an output lowered until it refuses nothing comes back
    # within the same allowance.
    silenced = []
    for layers, codes in model:
        last = layers[-1]
        if train_nets.REJECT in codes:
            biases = last.biases.copy()
            biases[codes.index(train_nets.REJECT)] = -128
            weights = last.weights.copy()
            weights[codes.index(train_nets.REJECT)] = -128
            last = train_nets.nets.IntLayer(weights, biases, last.scale)
        silenced.append((layers[:-1] + [last], codes))
    assert not refused(silenced, h_rejects).any(), "the silenced output still refuses"
    again = train_nets.rein_rejects("chars", silenced, d, from_top=True)
    lost, kept = np.mean(refused(again, h)[sure]), np.mean(refused(again, h_rejects))
    print(f"set afresh: sure slashes refused {lost:.3f}, reject samples refused {kept:.3f}")
    assert lost <= 0.01 and kept >= 0.5, "the output set afresh does not refuse as the reined one did"
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
