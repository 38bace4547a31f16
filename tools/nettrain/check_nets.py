#!/usr/bin/python3
"""Holds the trainer's integer model against the engine's own forward pass
(tvk-netcheck): random networks of the shapes the engine reads, on
feature-like, activation-like and beyond-16-bit inputs, must give
bit-identical sums and activations, and every layer must lie within one
step of the real-number model. A miniature quantisation-aware training
run on separable synthetic classes must then classify held-out samples
through the engine as well as the trainer's float model does. The reader
of the trained section must give back the networks written and refuse
data cut short or running on."""

import argparse
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nets  # noqa: E402


def run_engine(netcheck, work, name, layers, x):
    net_path = os.path.join(work, name + ".net")
    vec_path = os.path.join(work, name + ".vec")
    with open(net_path, "wb") as f:
        f.write(nets.write_network(layers, list(range(layers[-1].weights.shape[0]))))
    with open(vec_path, "w") as f:
        for row in x:
            f.write(" ".join(str(int(v)) for v in row) + "\n")
    done = subprocess.run([netcheck, net_path, vec_path], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"{name}: tvk-netcheck failed ({done.returncode}): {done.stderr.strip()}")
    lines = done.stdout.split("\n")
    per_layer = [([], []) for _ in layers]
    for k, line in enumerate(l for l in lines if l):
        sums, acts = line.split("|")
        fields = sums.split()
        layer = int(fields[0][1:])
        assert layer == k % len(layers)
        per_layer[layer][0].append([int(v) for v in fields[1:]])
        per_layer[layer][1].append([int(v) for v in acts.split()])
    return [(np.array(s), np.array(a)) for s, a in per_layer]


def random_layer(rng, inputs, outputs, max_scale):
    return nets.IntLayer(rng.integers(-128, 128, (outputs, inputs)), rng.integers(-128, 128, outputs),
                         int(rng.integers(1, max_scale + 1)))


def check_random(netcheck, work):
    rng = np.random.default_rng(25)
    shapes = [(91, 24, 6, 2000), (91, 0, 18, 3000), (61, 16, 1, 65535), (1, 0, 1, 500),
              (17, 9, 15, 400), (255, 255, 255, 65535)]
    ranges = [("features", 0, 510), ("activations", -499, 499), ("beyond 16 bits", -100000, 100000)]
    failures = 0
    for inputs, hidden, outputs, max_scale in shapes:
        sizes = [inputs] + ([hidden] if hidden else []) + [outputs]
        layers = [random_layer(rng, a, b, max_scale) for a, b in zip(sizes, sizes[1:])]
        for why, lo, hi in ranges:
            name = f"random_{inputs}_{hidden}_{outputs}_{why.replace(' ', '_')}"
            x = rng.integers(lo, hi + 1, (40, inputs))
            engine = run_engine(netcheck, work, name, layers, x)
            model = nets.int_forward(layers, x)
            layer_in = x
            for k, ((es, ea), (ms, ma)) in enumerate(zip(engine, model)):
                if not (np.array_equal(es, ms) and np.array_equal(ea, ma)):
                    print(f"FAIL {name}: layer {k} differs from the integer model")
                    failures += 1
                if hi <= 510:  # the real model has no 32-bit wrap; stay inside its range
                    real = nets.real_sums(layers[k], layer_in)
                    bounded = np.abs(real) < 2 ** 31 / 196608 / 2
                    if np.any(np.abs(ms - real)[bounded] > 1.0):
                        print(f"FAIL {name}: layer {k} is more than one step from the real model")
                        failures += 1
                layer_in = ma
    return failures


def synthetic(rng, prototypes, n):
    labels = rng.integers(0, len(prototypes), n)
    feats = np.clip(prototypes[labels] + rng.normal(0, 30, (n, prototypes.shape[1])), 0, 255)
    return 2 * np.round(feats).astype(np.int64), labels


def check_training(netcheck, work):
    rng = np.random.default_rng(3)
    classes = 6
    prototypes = rng.uniform(0, 255, (classes, 91))
    x, y = synthetic(rng, prototypes, 1200)
    x_test, y_test = synthetic(rng, prototypes, 300)
    targets = np.eye(classes)[y]
    layers = nets.train(x, targets, hidden=16, epochs=15, qat_epochs=3, seed=1)
    engine = run_engine(netcheck, work, "trained", layers, x_test)
    model = nets.int_forward(layers, x_test)
    failures = 0
    for k, ((es, ea), (ms, ma)) in enumerate(zip(engine, model)):
        if not (np.array_equal(es, ms) and np.array_equal(ea, ma)):
            print(f"FAIL trained: layer {k} differs from the integer model")
            failures += 1
    accuracy = np.mean(np.argmax(engine[-1][0], axis=1) == y_test)
    print(f"trained 91-16-{classes}: held-out top-1 through the engine {accuracy:.3f}")
    if accuracy < 0.95:
        print("FAIL trained: held-out accuracy below 0.95")
        failures += 1
    scores = nets.score_map(engine[-1][0])
    right = scores[np.arange(len(y_test)), y_test]
    print(f"trained: median score of the true class {int(np.median(right))}")
    return failures


COMMITTED_SECTION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "langgen", "tables",
                                 "latin1-nets.n")


def check_section_reader():
    """The trained section read back gives the networks written (also the
    committed one), and data cut short or running on is refused."""
    rng = np.random.default_rng(5)

    def net(sizes, codes):
        return ([random_layer(rng, a, b, 3000) for a, b in zip(sizes, sizes[1:])], codes)

    group, digit, class_map = net([91, 24, 11], list(range(11))), net([91, 20], list(range(48, 68))), \
        net([91, 16, 5], [2, 44, 45, 46, 95])
    chars = [net([91, 12, 4], [0x8000 | 97, 0x8000 | 98, 2, 99]), net([91, 3], [0x8000 | 105, 108, 124])]
    data = nets.write_trained_section(group, digit, class_map, chars)
    failures = 0
    back = nets.read_trained_section(data)
    if nets.write_trained_section(*back) != data or back[3][0][1] != chars[0][1]:
        print("FAIL section reader: the networks read back differ from those written")
        failures += 1
    with open(COMMITTED_SECTION, "rb") as f:
        committed = f.read()
    if nets.write_trained_section(*nets.read_trained_section(committed)) != committed:
        print("FAIL section reader: the committed trained section does not read back as written")
        failures += 1
    for cut in list(range(0, 40)) + list(range(40, len(data), 97)) + [len(data) - 1]:
        try:
            nets.read_trained_section(data[:cut])
            print(f"FAIL section reader: data cut to {cut} bytes is read")
            failures += 1
        except ValueError:
            pass
    for bad, why in [(data + b"\0", "a byte past the end"), (data[:4] + b"\x64\x03" + data[6:], "three layers")]:
        try:
            nets.read_trained_section(bad)
            print(f"FAIL section reader: a section with {why} is read")
            failures += 1
        except ValueError:
            pass
    return failures


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--netcheck", required=True)
    p.add_argument("--work", required=True)
    args = p.parse_args()
    os.makedirs(args.work, exist_ok=True)
    failures = check_random(args.netcheck, args.work) + check_training(args.netcheck, args.work) + \
        check_section_reader()
    print("ok" if failures == 0 else f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
