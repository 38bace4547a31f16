#!/usr/bin/python3
"""Trains the digit network from tvk-netsamples files and measures the
template-and-network chain on held-out samples.

    train_nets.py digit --train FILE --dev FILE --out NET [--hidden N] [--epochs N]

The digit network sees the chunks whose template answer is a digit at
confidence 700 or less; it learns every digit and the look-alikes the
templates give digits for. On the dev file it is applied with the
engine's rule (present, different, score at least 300, lead at least 200,
300 over a '7') through the integer model of the engine's pass, and the
report compares the chain with the templates alone."""

import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nets  # noqa: E402

FEATURES = 91
DIGITS = [ord(c) for c in "0123456789"]
LOOK_ALIKES = [ord(c) for c in "OoDQlI|SsBZzGbgqT"]
DOUBTFUL = 700        # the digit network's traffic: a digit first at this or less
MIN_SCORE, MIN_LEAD, MIN_LEAD_SEVEN = 300, 200, 300


def load(path):
    """(truth, leader, confidence, features) of the samples with a feature vector."""
    truth, leader, conf, feats = [], [], [], []
    with open(path) as f:
        for line in f:
            whole = line.split("|")[0].split()
            if len(whole) != 4 + FEATURES:
                continue
            truth.append(int(whole[0]))
            leader.append(int(whole[1]))
            conf.append(int(whole[2]))
            feats.append([int(v) for v in whole[4:]])
    return (np.array(truth), np.array(leader), np.array(conf),
            2 * np.array(feats, dtype=np.int64).reshape(-1, FEATURES))


def traffic(leader, conf):
    return np.isin(leader, DIGITS) & (conf <= DOUBTFUL)


def digit_outputs(truth, leader, conf):
    seen = set(truth[traffic(leader, conf)].tolist())
    return DIGITS + [c for c in LOOK_ALIKES if c in seen]


def digit_decisions(layers, codes, x, leader):
    """The engine's digit rule on the integer pass: the new first answer."""
    sums = nets.int_forward(layers, x)[-1][0]
    scores = nets.score_map(sums)
    out = leader.copy()
    for k in range(len(x)):
        row = scores[k]
        best, index, runner = 0, 0, 0
        for i, s in enumerate(row):
            if s > best:
                runner, best, index = best, s, i
            elif s > runner:
                runner = s
        code = codes[index]
        lead = best - runner
        need = MIN_LEAD_SEVEN if leader[k] == ord("7") else MIN_LEAD
        if code != leader[k] and best >= MIN_SCORE and lead >= need:
            out[k] = code
    return out


def train_digit(args):
    truth, leader, conf, x = load(args.train)
    codes = digit_outputs(truth, leader, conf)
    pick = traffic(leader, conf) | np.isin(truth, codes)
    # Traffic whose truth is not an output teaches all-negative answers.
    targets = (truth[pick][:, None] == np.array(codes)[None, :]).astype(np.float64)
    layers = nets.train(x[pick], targets, hidden=args.hidden, epochs=args.epochs, qat_epochs=3, seed=1)
    with open(args.out, "wb") as f:
        f.write(nets.write_network(layers, codes))
    d_truth, d_leader, d_conf, d_x = load(args.dev)
    t = traffic(d_leader, d_conf)
    chain = d_leader.copy()
    chain[t] = digit_decisions(layers, codes, d_x[t], d_leader[t])
    before = np.mean(d_leader[t] == d_truth[t]) if t.any() else 0.0
    after = np.mean(chain[t] == d_truth[t]) if t.any() else 0.0
    led = np.isin(chain, DIGITS)
    print(f"digit network {FEATURES}-{args.hidden}-{len(codes)}: {pick.sum()} training samples")
    print(f"dev traffic {t.sum()} chunks: templates right {before:.3f}, with the network {after:.3f}")
    print(f"dev digit-led chunks {led.sum()}: right {np.mean(chain[led] == d_truth[led]):.3f} "
          f"(templates alone {np.mean(d_leader[np.isin(d_leader, DIGITS)] == d_truth[np.isin(d_leader, DIGITS)]):.3f})")
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="kind", required=True)
    d = sub.add_parser("digit")
    d.add_argument("--train", required=True)
    d.add_argument("--dev", required=True)
    d.add_argument("--out", required=True)
    d.add_argument("--hidden", type=int, default=32)
    d.add_argument("--epochs", type=int, default=20)
    args = p.parse_args()
    return train_digit(args)


if __name__ == "__main__":
    sys.exit(main())
