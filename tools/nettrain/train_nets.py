#!/usr/bin/python3
"""Trains the shape file's feature networks from tvk-netsamples files and
measures the template-and-network chain on held-out samples.

    train_nets.py (chars|classmap|digit|group|all) --train FILE --dev FILE --out DIR
                  [--hidden N] [--epochs N] [--reject-weight W] [--section FILE] [--measure FILE]
    train_nets.py (...) --nets SECTION --dev FILE [--measure FILE] [--rein [N,N...]]
    train_nets.py all --nets SECTION --retrain N[,N...][,group] [--noise X] [--reject-weight W]
                  --train FILE --dev FILE [--section FILE]

The networks are written to DIR in section 'n' network format; "all"
trains every kind and applies them in the engine's order, and with
--section also writes the trained part of section 'n' that the generator
puts into the shape file.

digit: the network that sees the chunks whose template answer is a digit
at confidence 700 or less; it learns every digit and the look-alikes the
templates give digits for, and is applied with the engine's rule to the
chunks still led by a digit at 700 or less once the per-character merge
has set their confidence (present, different, score at least 300, lead at
least 200, 300 over a '7').

chars: per-character confusion-set networks. Template answers below 700
are paired with their truths; codes confused both ways are clustered into
sets of at most 12 marked codes, each code marked once; each set's
network learns the truths of every tall chunk its marked codes lead, at
any template confidence (without a lexicon the engine hands it them all,
and the sure ones teach it the clean shapes), and is applied with the cell
recogniser's merge (winner and runner-up, case look-alikes, the 200 and
250/300 floors).

classmap: the network for chunks under 12 rows, whatever the template
answer: every code seen at least 50 times in such chunks, applied with the
same merge.

group: the network on the accent part's features whose outputs are the
positions of a group row (tools/langgen/tables/groups.csv; English marks
accents foreign, so the engine applies it to other languages); a base letter
is position 0. On dev, a chunk whose template answer has a group reads
the member at the network's best position (score 200 or more; position 0
leaves it).

Reject samples (truth 2: two glyphs merged, or part of a glyph) teach the
per-character and class-map networks an output of code 2, with which the
cell recogniser refuses the chunk; that output is then lowered (its bias,
then its weights) until at most MAX_FALSE_REJECT of the whole glyphs of
the dev tier that the network may be handed, at any confidence, are
refused, and at most MAX_CODE_REJECT of any one code's (dev samples tune,
as they tune the line-confidence networks). The other kinds never see reject samples;
--reject-weight makes each reject sample weigh that many whole glyphs in
the training loss (the reject output's share of the traffic). The
report gives the share of reject samples refused, or scored below
REJECT_SCORE by the templates, and the share of whole glyphs refused;
--measure gives every figure on held-out samples once the networks are
fixed. --nets measures the networks of a trained section (such as the
committed one) on the same samples instead of training; with --rein their
reject outputs are first set afresh on the dev samples: each bias from the
top of its range down, then the weights, until the refusals are allowed
(given a list, only those per-character networks'), and --section writes
the section with them. --retrain trains the given
per-character networks of the section (0-based, in section order) afresh
on the training samples, each on its own marked codes and outputs, and
reins their reject outputs as training does ("group" in the list retrains
the group network too; --noise trains the per-character ones on inputs
with Gaussian noise); the report gives each one's
change of dev errors. FILE may name several sample files, comma-separated.

Each reports the dev-tier chain against the templates alone, through the
integer model of the engine's pass (which the checks hold bit-identical to
the engine's)."""

import argparse
import os
import sys
from collections import Counter, namedtuple

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nets  # noqa: E402

FEATURES = 91
HEADER = 5            # code leader confidence second height
DIGITS = [ord(c) for c in "0123456789"]
LOOK_ALIKES = [ord(c) for c in "OoDQlI|SsBZzGbgqT"]
SUPERSCRIPTS = [0xB9, 0xB2, 0xB3]   # superscript one, two, three
SUPERSCRIPT_DIGITS = dict(zip(SUPERSCRIPTS, (ord("1"), ord("2"), ord("3"))))
DOUBTFUL = 700        # the networks' traffic: template answers at this or less
MIN_SCORE, MIN_LEAD, MIN_LEAD_SEVEN = 300, 200, 300
SMALL_ROWS = 12       # shorter chunks go to the class-map network
SET_SIZE = 12         # marked codes per confusion set
MIN_SMALL = 50        # class-map outputs: codes seen this often in small chunks
MAX_OUTPUTS = 255
MIN_SHARE = 0.005     # outputs: true codes with this share of a set's traffic
MARKER = 0x8000
REJECT = 2            # the class code with which a network refuses a chunk
REJECT_SCORE = 180    # a template score below it counts as refused
MIN_REJECTS = 20      # reject samples a network needs to learn the output
MAX_FALSE_REJECT = 0.004
MAX_CODE_REJECT = 0.01   # of one code's whole glyphs refused, at most
MIN_CODE_GLYPHS = 20     # codes seen less often count only in the whole
REIN_STEP = 1         # bias and weight step of the reject row: the allowance is met closely
MAX_BIAS = 127
REJECT_SHARE = 1.0    # reject samples per whole glyph of a network's training traffic, at most

Samples = namedtuple("Samples", "truth leader conf height x accent")
GROUP_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "langgen", "tables",
                           "groups.csv")
MIN_GROUP_SCORE = 200


def load(paths):
    """The samples of every file of the comma-separated paths."""
    parts = [load_file(p) for p in paths.split(",")]
    return Samples(*(np.concatenate(a) for a in zip(*parts)))


def load_file(path):
    """The samples with a feature vector; x = 2 x the feature bytes."""
    truth, leader, conf, height, feats, accent = [], [], [], [], [], []
    with open(path) as f:
        for line in f:
            parts = line.split("|")
            whole = parts[0].split()
            if len(whole) != HEADER + FEATURES:
                continue
            cut = parts[1].split() if len(parts) > 1 else []
            accent.append([int(v) for v in cut] if len(cut) == FEATURES else [-1] * FEATURES)
            truth.append(int(whole[0]))
            leader.append(int(whole[1]))
            conf.append(int(whole[2]))
            height.append(int(whole[4]))
            feats.append([int(v) for v in whole[HEADER:]])
    return Samples(np.array(truth), np.array(leader), np.array(conf), np.array(height),
                   2 * np.array(feats, dtype=np.int64).reshape(-1, FEATURES),
                   2 * np.array(accent, dtype=np.int64).reshape(-1, FEATURES))


def split_rejects(s):
    """The samples of whole glyphs and the reject samples."""
    whole = s.truth != REJECT
    return (Samples(*(a[whole] for a in s)), Samples(*(a[~whole] for a in s)))


def with_rejects(s, mine, rejects, rmine, outputs, reject_weight=1.0):
    """Inputs, targets and loss weights of a network's traffic; the reject
    output, when there are enough reject samples, is added to the outputs,
    and each reject sample weighs reject_weight whole glyphs in the loss."""
    if rejects is None or rmine.sum() < MIN_REJECTS:
        x, truth = s.x[mine], s.truth[mine]
    else:
        outputs = outputs + [REJECT]
        # At most REJECT_SHARE per whole glyph; the rein below keeps the
        # output from refusing whole glyphs however many rejects it saw.
        keep = np.flatnonzero(rmine)[:max(MIN_REJECTS, int(REJECT_SHARE * mine.sum()))]
        x = np.concatenate([s.x[mine], rejects.x[keep]])
        truth = np.concatenate([s.truth[mine], rejects.truth[keep]])
    weights = np.where(truth == REJECT, reject_weight, 1.0)
    return x, (truth[:, None] == np.array(outputs)[None, :]).astype(np.float64), outputs, weights


def reined_rows(last, r, below, top):
    """The reject row lowered step by step: its bias from top down to the
    floor, then (the bias alone may not reach far enough) one weight at a
    time moved a step against the sign of its input's mean, the inputs of
    the largest mean first and in turn: each step lowers the sum of typical
    inputs by about one input, as fine as a bias step."""
    for bias in range(top, -129, -REIN_STEP):
        biases = last.biases.copy()
        biases[r] = bias
        yield last.weights, biases
    mean = np.mean(below, axis=0)
    direction = np.sign(mean).astype(np.int64)
    order = [k for k in np.argsort(-np.abs(mean), kind="stable") if direction[k]]
    weights = last.weights.copy()
    for _ in range(0, 256, REIN_STEP):
        for k in order:
            weights[r, k] = np.clip(weights[r, k] - REIN_STEP * direction[k], -128, 127)
            yield weights.copy(), biases


def refusals_allowed(refused, truth):
    """At most MAX_FALSE_REJECT of the whole glyphs refused, and of each code
    seen MIN_CODE_GLYPHS times at most MAX_CODE_REJECT: a rare mark must not
    take the whole allowance."""
    if np.mean(refused) > MAX_FALSE_REJECT:
        return False
    codes, seen = np.unique(truth, return_counts=True)
    lost = np.array([refused[truth == c].sum() for c in codes])
    return bool(np.all(lost[seen >= MIN_CODE_GLYPHS] <= MAX_CODE_REJECT * seen[seen >= MIN_CODE_GLYPHS]))


def rein_reject(layers, codes, x_whole, truth, from_top=False):
    """Lowers the reject output until the refusals of the whole glyphs
    x_whole (of codes truth) are allowed: from its trained bias, or with
    from_top from the bias of most refusals (the output set afresh)."""
    if REJECT not in codes or not len(x_whole):
        return layers
    r = codes.index(REJECT)
    last = layers[-1]
    below = nets.int_forward(layers[:-1], x_whole)[-1][1] if len(layers) > 1 else x_whole
    trial = last
    top = MAX_BIAS if from_top else int(last.biases[r])
    for weights, biases in reined_rows(last, r, below, top):
        trial = nets.IntLayer(weights, biases, last.scale)
        if refusals_allowed(np.argmax(nets.int_layer(trial, below)[0], axis=1) == r, truth):
            break
    return layers[:-1] + [trial]


def last_sums(layers, x):
    return nets.int_forward(layers, x)[-1][0]


def report(name, s, chain, t):
    before = np.mean(s.leader[t] != s.truth[t]) if t.any() else 0.0
    after = np.mean(chain[t] != s.truth[t]) if t.any() else 0.0
    all_before = np.sum(s.leader != s.truth)
    all_after = np.sum(chain != s.truth)
    print(f"{name}: traffic {t.sum()} chunks, errors {before:.3f} -> {after:.3f}; "
          f"all {len(s.truth)} chunks: top-1 errors {all_before} -> {all_after} "
          f"({100.0 * (all_before - all_after) / max(all_before, 1):.1f}% fewer)")


# ---- Digit network ----------------------------------------------------------

def digit_traffic(leader, conf):
    return np.isin(leader, DIGITS) & (conf <= DOUBTFUL)


def fit_digit(s, hidden, epochs):
    t = digit_traffic(s.leader, s.conf)
    seen = set(s.truth[t].tolist())
    codes = DIGITS + [c for c in LOOK_ALIKES if c in seen]
    pick = t | np.isin(s.truth, codes)
    # Traffic whose truth is not an output teaches all-negative answers.
    targets = (s.truth[pick][:, None] == np.array(codes)[None, :]).astype(np.float64)
    layers = nets.train(s.x[pick], targets, hidden=hidden, epochs=epochs, qat_epochs=3, seed=1)
    return [(layers, codes)]


def apply_digit(model, d, chain, conf):
    """The engine's digit rule on the integer pass, on the chunks whose first
    answer is a digit at conf (the confidence the merge left) 700 or less."""
    layers, codes = model[0]
    t = digit_traffic(chain, conf)
    use = np.flatnonzero(t)
    for k, row in zip(use, nets.score_map(last_sums(layers, d.x[use]))):
        best, index, runner = 0, 0, 0
        for i, sc in enumerate(row):
            if sc > best:
                runner, best, index = best, sc, i
            elif sc > runner:
                runner = sc
        need = MIN_LEAD_SEVEN if chain[k] == ord("7") else MIN_LEAD
        if codes[index] != chain[k] and best >= MIN_SCORE and best - runner >= need:
            chain[k] = codes[index]
    return t


# ---- Per-character confusion-set networks ----------------------------------

def case_lookalike(a, b):
    pairs = {(ord("o"), ord("O")), (ord("p"), ord("P")), (ord("P"), ord("p")), (ord("u"), ord("U"))}
    ones = {ord("1"), ord("I")}
    return (a, b) in pairs or (a in ones and b in ones | {ord("|")})


def char_traffic(leader, conf, height):
    return (leader >= 0) & (conf < DOUBTFUL) & (height >= SMALL_ROWS)


def handed_chars(leader, height):
    """The tall chunks a per-character network may be handed: without a
    lexicon the engine hands it its codes' chunks at any confidence."""
    return (leader >= 0) & (height >= SMALL_ROWS)


def confusion_sets(s):
    """Greedy clusters of at most SET_SIZE codes confused both ways."""
    t = char_traffic(s.leader, s.conf, s.height)
    per_truth = Counter(s.truth[t].tolist())
    pairs = Counter(zip(s.truth[t].tolist(), s.leader[t].tolist()))
    weight = Counter()
    for (i, j), n in pairs.items():
        if i != j:
            key = (min(i, j), max(i, j))
            weight[key] += n / per_truth[i]
    owner = {}
    sets = []
    for (i, j), _ in weight.most_common():
        a, b = owner.get(i), owner.get(j)
        if a is None and b is None:
            sets.append({i, j})
            owner[i] = owner[j] = len(sets) - 1
        elif a is not None and b is None and len(sets[a]) < SET_SIZE:
            sets[a].add(j)
            owner[j] = a
        elif b is not None and a is None and len(sets[b]) < SET_SIZE:
            sets[b].add(i)
            owner[i] = b
        elif a is not None and b is not None and a != b and len(sets[a]) + len(sets[b]) <= SET_SIZE:
            sets[a] |= sets[b]
            for c in sets[b]:
                owner[c] = a
            sets[b] = set()
    return [sorted(x) for x in sets if x]


def merge(codes, sums, leader, c0):
    """The cell recogniser's merge on one chunk whose only candidate is the
    template's answer `leader` at c0: the new first answer and its confidence
    (which the digit rule then reads)."""
    order = np.argsort(-sums, kind="stable")
    a = order[0]
    b = order[1] if len(order) > 1 else a
    if codes[a] == REJECT:
        return REJECT, 0
    if c0 < 200 or b == a:
        return leader, c0
    s_a, s_b = int(nets.score_map(sums[a])), int(nets.score_map(sums[b]))
    code_a, code_b = codes[a], codes[b]
    look = case_lookalike(leader, code_a) and leader != code_a
    if c0 < 250 and not look:
        s_a, s_b = min(s_a, c0), 0
    if c0 < 300 and look:
        s_a = (s_a + c0) // 2
    if s_a < 200:
        return leader, c0
    if leader == code_a or case_lookalike(leader, code_a):
        cands = {leader: max(c0, s_a)}
    elif leader == code_b or case_lookalike(leader, code_b):
        cands = {leader: max(c0, s_b)}
    else:
        cands = {leader: min(c0 * 3 // 4, s_a * 9 // 10)}
    if code_b not in cands and (leader == code_b or (s_a - s_b < 300 and s_b >= 201)):
        cands[code_b] = s_b
    if code_a not in cands:
        cands[code_a] = s_a
    cands.pop(REJECT, None)  # a refusing runner-up is no reading
    return max(cands.items(), key=lambda kv: kv[1])


def fit_chars(s, hidden, epochs, rejects=None, reject_weight=1.0):
    handed = handed_chars(s.leader, s.height)
    rhanded = handed_chars(rejects.leader, rejects.height) if rejects is not None else None
    model = []
    for n, marked in enumerate(confusion_sets(s), 1):
        mine = handed & np.isin(s.leader, marked)
        if mine.sum() < 20:
            continue
        share = Counter(s.truth[mine].tolist())
        outputs = list(marked) + sorted(c for c, k in share.items()
                                        if c not in marked and k >= MIN_SHARE * mine.sum())
        rmine = rhanded & np.isin(rejects.leader, marked) if rejects is not None else None
        x, targets, outputs, weights = with_rejects(s, mine, rejects, rmine, outputs, reject_weight)
        layers = nets.train(x, targets, hidden=hidden, epochs=epochs, qat_epochs=3, seed=n, weights=weights)
        model.append((layers, [c | MARKER if c in marked else c for c in outputs]))
    return model


def refit_chars(model, which, s, rejects, hidden, epochs, noise=0.0, reject_weight=1.0):
    """The per-character networks at the positions which trained afresh on
    s (with input noise of that deviation, and reject samples of that loss
    weight), each on the marked codes and outputs it has; the others as
    given."""
    handed = handed_chars(s.leader, s.height)
    rhanded = handed_chars(rejects.leader, rejects.height)
    model = list(model)
    for i in which:
        codes = model[i][1]
        marked = [c & ~MARKER for c in codes if c & MARKER]
        mine = handed & np.isin(s.leader, marked)
        rmine = rhanded & np.isin(rejects.leader, marked)
        outputs = [c & ~MARKER for c in codes if c != REJECT]
        x, targets, outputs, weights = with_rejects(s, mine, rejects, rmine, outputs, reject_weight)
        layers = nets.train(x, targets, hidden=hidden, epochs=epochs, qat_epochs=3, seed=i + 1, noise=noise,
                            weights=weights)
        model[i] = (layers, [c | MARKER if c in marked else c for c in outputs])
    return model


def apply_merged(layers, codes, d, chain, conf, use):
    outputs = [c & ~MARKER for c in codes]
    for k, row in zip(use, last_sums(layers, d.x[use])):
        chain[k], conf[k] = merge(outputs, row, chain[k], conf[k])


def apply_chars(model, d, chain, conf):
    t = char_traffic(chain, conf, d.height)
    for layers, codes in model:
        marked = [c & ~MARKER for c in codes if c & MARKER]
        apply_merged(layers, codes, d, chain, conf, np.flatnonzero(t & np.isin(chain, marked)))
    return t


# ---- Class-map network ------------------------------------------------------

def small_traffic(leader, height):
    return (height < SMALL_ROWS) & (leader >= 0)


def fit_classmap(s, hidden, epochs, rejects=None, reject_weight=1.0):
    small = small_traffic(s.leader, s.height)
    counts = Counter(s.truth[small].tolist())
    outputs = sorted(c for c, k in counts.most_common(MAX_OUTPUTS - 1) if k >= MIN_SMALL)
    if not outputs:
        raise SystemExit(f"class-map network: no code seen {MIN_SMALL} times in chunks under "
                         f"{SMALL_ROWS} rows")
    rsmall = small_traffic(rejects.leader, rejects.height) if rejects is not None else None
    x, targets, outputs, weights = with_rejects(s, small, rejects, rsmall, outputs, reject_weight)
    layers = nets.train(x, targets, hidden=hidden, epochs=epochs, qat_epochs=3, seed=2, weights=weights)
    return [(layers, outputs)]


def apply_classmap(model, d, chain, conf):
    t = small_traffic(chain, d.height)
    apply_merged(*model[0], d, chain, conf, np.flatnonzero(t))
    return t


# ---- Group network ------------------------------------------------------------

def group_rows(path):
    """{code: (row id, position)} and {row id: {position: code}}; base letters at 0."""
    where, rows = {}, {}
    with open(path) as f:
        next(f)
        for line in f:
            row, members = line.strip().split(",")
            row = int(row)
            rows[row] = {0: row}
            where.setdefault(row, (row, 0))
            for m in members.split():
                pos, code = (int(v) for v in m.split(":"))
                rows[row][pos] = code
                where[code] = (row, pos)
    return where, rows


def fit_group(s, hidden, epochs):
    where, _ = group_rows(GROUP_TABLE)
    grouped = np.array([c in where for c in s.truth]) & (s.accent[:, 0] >= 0)
    positions = sorted({where[c][1] for c in s.truth[grouped]})
    pos_of = np.array([where[c][1] for c in s.truth[grouped]])
    targets = (pos_of[:, None] == np.array(positions)[None, :]).astype(np.float64)
    layers = nets.train(s.accent[grouped], targets, hidden=hidden, epochs=epochs, qat_epochs=3, seed=3)
    return [(layers, positions)]


def apply_group(model, d, chain, conf):
    """A grouped first answer reads the member at the best position (conf, read
    by no later step, is left as it is)."""
    layers, positions = model[0]
    where, rows = group_rows(GROUP_TABLE)
    t = np.array([c in where for c in chain]) & (d.accent[:, 0] >= 0)
    use = np.flatnonzero(t)
    for k, row in zip(use, nets.score_map(last_sums(layers, d.accent[use]))):
        best = int(np.argmax(row))
        group = rows[where[chain[k]][0]]
        p = positions[best]
        if row[best] >= MIN_GROUP_SCORE and p != 0 and p in group:
            chain[k] = group[p]
    return t


def position_twins(a, b):
    """Per chunk, whether codes a and b are a digit and its superscript (either
    way round): the same shape, told apart only by size and place on the line."""
    pairs = list(SUPERSCRIPT_DIGITS.items())
    return np.array([(int(x), int(y)) in pairs or (int(y), int(x)) in pairs for x, y in zip(a, b)],
                    dtype=bool)


def right_as_one(d, chain):
    """Per chunk, whether the chain reads it right, a digit and its superscript as one."""
    return (chain == d.truth) | position_twins(chain, d.truth)


def digit_figures(d, chain):
    """{name: (chunks, share right, share right with a digit and its
    superscript as one)} for the chunks that the templates lead with a digit
    and those the chain reads as digits."""
    right = chain == d.truth
    folded = right_as_one(d, chain)
    groups = {"digit-led chunks": np.isin(d.leader, DIGITS), "chunks read as digits": np.isin(chain, DIGITS)}
    return {name: (int(c.sum()), float(np.mean(right[c])) if c.any() else 1.0,
                   float(np.mean(folded[c])) if c.any() else 1.0) for name, c in groups.items()}


def report_digit_led(d, chain):
    """How often a chunk that the templates lead with a digit ends right, and
    how often a chunk the chain reads as a digit is that digit, with the
    commonest misreadings. An isolated sample carries no line, so a digit and
    its superscript are also counted as one (on a page the position checks
    tell them apart)."""
    folded = right_as_one(d, chain)
    for name, (n, right, as_one) in digit_figures(d, chain).items():
        print(f"{name} {n}: right {right:.3f}; superscripts and digits as one {as_one:.3f}")
    led = np.isin(d.leader, DIGITS)
    wrong = Counter((int(t), int(c)) for t, c, k in zip(d.truth[led], chain[led], folded[led]) if not k)
    sure = np.sum(led & ~folded & (d.conf > DOUBTFUL))
    print(f"  digit-led and wrong, superscripts and digits as one: {sum(wrong.values())} ({sure} of them "
          f"led above {DOUBTFUL} by the templates, where the digit network does not look): " +
          ", ".join(f"{chr(t)!r}->{chr(c)!r} {n}" for (t, c), n in wrong.most_common(12)))


# ---- Commands ------------------------------------------------------------------

KINDS = {  # fit, apply, hidden units, epochs; in the engine's order
    "chars": (fit_chars, apply_chars, 48, 30),
    "classmap": (fit_classmap, apply_classmap, 64, 30),
    "digit": (fit_digit, apply_digit, 32, 20),
    "group": (fit_group, apply_group, 24, 20),
}


def write_model(kind, model, out):
    os.makedirs(out, exist_ok=True)
    for n, (layers, codes) in enumerate(model, 1):
        name = f"{kind}{n:03d}.net" if kind == "chars" else f"{kind}.net"
        with open(os.path.join(out, name), "wb") as f:
            f.write(nets.write_network(layers, codes))


def rein_rejects(kind, model, d, from_top=False):
    """Each network's reject output reined on its dev traffic of whole glyphs."""
    if kind == "classmap":
        small = small_traffic(d.leader, d.height)
        return [(rein_reject(layers, codes, d.x[small], d.truth[small], from_top), codes)
                for layers, codes in model]
    t = handed_chars(d.leader, d.height)
    reined = []
    for layers, codes in model:
        marked = [c & ~MARKER for c in codes if c & MARKER]
        mine = t & np.isin(d.leader, marked)
        reined.append((rein_reject(layers, codes, d.x[mine], d.truth[mine], from_top), codes))
    return reined


def report_rejects(models, rejects, d, chain):
    """Reject samples refused (network or template score) and whole glyphs refused."""
    if not len(rejects.truth):
        return
    rchain, rconf = rejects.leader.copy(), rejects.conf.copy()
    for kind in ("chars", "classmap"):
        if models.get(kind):
            KINDS[kind][1](models[kind], rejects, rchain, rconf)
    refused = (rchain == REJECT) | (rejects.conf < REJECT_SCORE)
    print(f"reject samples {len(rejects.truth)}: refused {np.mean(rchain == REJECT):.3f}, "
          f"refused or scored below {REJECT_SCORE} {np.mean(refused):.3f}; "
          f"whole glyphs refused {np.mean(chain == REJECT):.4f}")


def measure(kinds, models, h, h_rejects):
    """The chain's figures on held-out samples, after every network is fixed."""
    chain = chain_of(models, kinds, h)
    print("held-out samples:")
    report("held-out chain", h, chain, np.ones(len(chain), dtype=bool))
    report_digit_led(h, chain)
    report_rejects(models, h_rejects, h, chain)


def read_models(path):
    """The networks of a trained section 'n' part, by kind."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        group, digit, class_map, chars = nets.read_trained_section(data)
    except ValueError as e:
        raise SystemExit(f"{path}: {e}")
    return {"chars": chars, "classmap": [class_map] if class_map else [], "digit": [digit], "group": [group]}


def fit_kind(kind, s, s_rejects, d, args):
    fit, _, hidden, epochs = KINDS[kind]
    if kind in ("chars", "classmap"):
        return rein_rejects(kind, fit(s, args.hidden or hidden, args.epochs or epochs, s_rejects,
                                      args.reject_weight), d)
    return fit(s, args.hidden or hidden, args.epochs or epochs)


def chain_of(models, kinds, s):
    """The first answers of samples s after the networks of kinds, in the
    engine's order, each step reading the confidence the one before left."""
    chain, conf = s.leader.copy(), s.conf.copy()
    for kind in kinds:
        if models[kind]:
            KINDS[kind][1](models[kind], s, chain, conf)
    return chain


def chain_errors(models, d):
    return int(np.sum(chain_of(models, KINDS, d) != d.truth))


def with_listed(given, fresh, which):
    """The networks of given, those at the positions which taken from fresh."""
    return [fresh[i] if i in which else net for i, net in enumerate(given)]


def check_listed(models, which, option):
    if any(not 0 <= i < len(models["chars"]) for i in which):
        raise SystemExit(f"{option}: the section has {len(models['chars'])} per-character networks")


def retrain(models, which, d, args):
    """The listed per-character networks, and the group network when
    GROUP_NET is listed, trained afresh (the others reined on dev); each
    one's dev error change is reported with it alone swapped in."""
    chars = [i for i in which if i != GROUP_NET]
    check_listed(models, chars, "--retrain")
    s, s_rejects = split_rejects(load(args.train))
    base = chain_errors(models, d)
    if GROUP_NET in which:
        fit, _, hidden, epochs = KINDS["group"]
        group = fit(s, args.hidden or hidden, args.epochs or epochs)
        print(f"retrained group network: dev errors {base} -> {chain_errors({**models, 'group': group}, d)}")
    _, _, hidden, epochs = KINDS["chars"]
    given = models["chars"]
    fresh = rein_rejects("chars", refit_chars(given, chars, s, s_rejects, args.hidden or hidden,
                                              args.epochs or epochs, args.noise, args.reject_weight), d)
    for i in chars:
        alone = with_listed(given, fresh, [i])
        print(f"retrained network {i}: dev errors {base} -> {chain_errors({**models, 'chars': alone}, d)}")
    models["chars"] = with_listed(given, fresh, chars)
    if GROUP_NET in which:
        models["group"] = group


def run(kinds, args):
    d, d_rejects = split_rejects(load(args.dev))
    if args.nets:
        models = read_models(args.nets)
        if args.retrain:
            retrain(models, args.retrain, d, args)
        if args.rein == ALL_NETS:
            for kind in ("chars", "classmap"):
                models[kind] = rein_rejects(kind, models[kind], d, from_top=True)
        elif args.rein:
            check_listed(models, args.rein, "--rein")
            reined = rein_rejects("chars", models["chars"], d, from_top=True)
            models["chars"] = with_listed(models["chars"], reined, args.rein)
    else:
        s, s_rejects = split_rejects(load(args.train))
        models = {}
    chain, conf = d.leader.copy(), d.conf.copy()
    for kind in kinds:
        if not args.nets:
            models[kind] = fit_kind(kind, s, s_rejects, d, args)
            write_model(kind, models[kind], args.out)
        model = models[kind]
        if not model:  # a section without a class-map network
            continue
        before = chain.copy()
        t = KINDS[kind][1](model, d, chain, conf)
        shape = "-".join(str(L.weights.shape[1]) for L in model[0][0]) if model else "none"
        print(f"{kind}: {len(model)} network(s), first {shape}-{len(model[0][1]) if model else 0}")
        report(kind, d._replace(leader=before), chain, t)
    if len(kinds) > 1:
        report("chain", d, chain, np.ones(len(chain), dtype=bool))
    report_digit_led(d, chain)
    report_rejects(models, d_rejects, d, chain)
    if args.measure:
        measure(kinds, models, *split_rejects(load(args.measure)))
    if args.section:
        with open(args.section, "wb") as f:
            f.write(nets.write_trained_section(models["group"][0], models["digit"][0],
                                               models["classmap"][0], models["chars"]))
    return 0


ALL_NETS = "all"


GROUP_NET = "group"


def network_list(v, names=()):
    """Comma-separated per-character network positions, and the names allowed."""
    return [i if i in names else int(i) for i in v.split(",")]


def rein_list(v):
    """--rein's value: every network (also what the bare option gives), or a list."""
    return ALL_NETS if v == ALL_NETS else network_list(v)


def parse_args(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("kind", choices=list(KINDS) + ["all"])
    p.add_argument("--train")
    p.add_argument("--dev", required=True)
    p.add_argument("--out", help="the folder the networks are written to")
    p.add_argument("--nets", help="measure the networks of this trained section instead of training")
    p.add_argument("--rein", nargs="?", const=ALL_NETS, type=rein_list,
                   help="with --nets: the reject outputs set afresh on the dev samples (--section writes "
                        "them); with a list, only those per-character networks' (0-based)")
    p.add_argument("--retrain", type=lambda v: network_list(v, (GROUP_NET,)),
                   help="with --nets: these per-character networks (0-based), and the group network "
                        "if 'group' is listed, trained afresh on --train")
    p.add_argument("--noise", type=float, default=0.0,
                   help="with --retrain: input noise of this deviation (features 0..1) for the "
                        "per-character networks")
    p.add_argument("--reject-weight", type=float, default=1.0,
                   help="training the per-character and class-map networks: the loss weight of a reject "
                        "sample, in whole glyphs")
    p.add_argument("--hidden", type=int, default=0, help="hidden units (0: each kind's own)")
    p.add_argument("--epochs", type=int, default=0, help="training epochs (0: each kind's own)")
    p.add_argument("--section", help="with all: the trained part of section 'n' for the generator")
    p.add_argument("--measure", help="held-out samples (another tier) measured once the networks are fixed")
    p.add_argument("--groups", default=GROUP_TABLE,
                   help="the group rows of the shape set (default: the Latin shape set's groups.csv)")
    args = p.parse_args(argv)
    if args.section and (args.kind != "all" or (args.nets and not (args.rein or args.retrain))):
        p.error("--section goes with all, and with --nets only with --rein or --retrain")
    if (args.rein or args.retrain) and not args.nets:
        p.error("--rein and --retrain go with --nets")
    if args.retrain and not args.train:
        p.error("--retrain needs --train")
    if not args.nets and not (args.train and args.out):
        p.error("training needs --train and --out")
    return args


def main():
    global GROUP_TABLE
    args = parse_args()
    GROUP_TABLE = args.groups
    return run(list(KINDS) if args.kind == "all" else [args.kind], args)


if __name__ == "__main__":
    sys.exit(main())
