"""Networks of the shape file's section 'n': the engine's integer forward
pass modelled exactly in numpy, its real-number counterpart used for
training, quantisation-aware training, and the writer of the section's
network format.

One layer of the engine computes, in 32-bit arithmetic,
    x = (512 b + sum_k w_k in_k) * scale,  s = trunc(x / 6) >> 15,
    a = sign(s) * table[min(|s|, 511)],   table[i] = min(499, trunc(502 tanh(3i / 512))).
With u = in / 512 and alpha = scale / 65536 this is z = alpha (b + w . u),
s ~= 512 z / 3 and a / 512 ~= 0.98 tanh z: a tanh layer whose weights and
bias share the step alpha. The last layer's z is the logit trained on.
"""

import numpy as np

ACT_ENTRIES = 512
ACT_MAX = 499
INPUT_SCALE = 512.0      # engine input units per model unit
SCALE_ONE = 65536.0      # layer scale of alpha = 1
MAX_SCALE = 65535
INT32_LIMIT = 2 ** 31
TWO_BYTE_CODES = 100     # b0 marking u16 class codes


def activation_table():
    i = np.arange(ACT_ENTRIES, dtype=np.float64)
    return np.minimum(np.trunc(502.0 * np.tanh(3.0 * i / 512.0)), ACT_MAX).astype(np.int64)


_TABLE = activation_table()


class IntLayer:
    """One quantised layer: int8 weights (outputs x inputs) and biases, u16 scale."""

    def __init__(self, weights, biases, scale):
        self.weights = np.asarray(weights, dtype=np.int64)
        self.biases = np.asarray(biases, dtype=np.int64)
        self.scale = int(scale)
        assert self.weights.min(initial=0) >= -128 and self.weights.max(initial=0) <= 127
        assert 1 <= self.scale <= MAX_SCALE


def _wrap32(v):
    return ((v + INT32_LIMIT) % (2 * INT32_LIMIT)) - INT32_LIMIT


def int_layer(layer, x):
    """The engine's layer on integer inputs x (n x inputs): (sums, activations)."""
    dot = np.asarray(x, dtype=np.int64) @ layer.weights.T
    wide = _wrap32((layer.biases * 512 + _wrap32(dot)) * layer.scale)
    t = np.sign(wide) * (np.abs(wide) // 6)          # toward zero
    s = t >> 15                                      # arithmetic: toward minus infinity
    a = np.sign(s) * _TABLE[np.minimum(np.abs(s), ACT_ENTRIES - 1)]
    return s, a


def int_forward(layers, x):
    """Every layer in turn; a list of (sums, activations) per layer."""
    out = []
    for layer in layers:
        s, a = int_layer(layer, x)
        out.append((s, a))
        x = a
    return out


def real_sums(layer, x):
    """The real-number scaled sums the integer layer approximates."""
    dot = np.asarray(x, dtype=np.float64) @ layer.weights.T.astype(np.float64)
    return (layer.biases * 512.0 + dot) * layer.scale / 196608.0


def score_map(x):
    """The engine's confidence 0..1000 of last-layer sums (truncating division)."""
    x = np.asarray(x, dtype=np.int64)

    def div(a, b):
        return np.sign(a) * (np.abs(a) // b)

    return np.select(
        [x <= -1000, x < 0, x <= 450, x < 2000],
        [0, 200 + div(200 * x, 1000), 200 + div(500 * x, 450), 700 + div(300 * x, 2000)],
        1000)


def write_network(layers, codes, selector=0):
    """The network in section 'n' format with two-byte class codes."""
    out = bytearray([TWO_BYTE_CODES, len(layers), selector])
    for index, layer in enumerate(layers):
        outputs, inputs = layer.weights.shape
        assert 1 <= inputs <= 255 and 1 <= outputs <= 255
        out += bytes([index, inputs, outputs])
        out += layer.biases.astype(np.int8).tobytes()
        out += layer.weights.astype(np.int8).tobytes()
        out += layer.scale.to_bytes(2, "big")
    assert len(codes) == layers[-1].weights.shape[0]
    for code in codes:
        out += int(code).to_bytes(2, "big")
    return bytes(out)


def write_trained_section(group, digit, class_map, char_nets):
    """The trained part of a section 'n' of version 3, each network a
    (layers, codes) pair: the class-map flag and the per-character network
    count (u16 each), then the group and digit networks, the class-map
    network after a spare byte, and each per-character network after a
    flag byte of 0 (the code-to-network map). The generator writes the
    version and the main networks around it."""
    assert len(char_nets) <= 255
    out = bytearray((1 if class_map else 0).to_bytes(2, "big") + len(char_nets).to_bytes(2, "big"))
    out += write_network(*group) + write_network(*digit)
    if class_map:
        out += b"\0" + write_network(*class_map)
    for net in char_nets:
        out += b"\0" + write_network(*net)
    return bytes(out)


def _take(data, at, n):
    """n bytes of data at offset at; ValueError when the data ends first."""
    if at + n > len(data):
        raise ValueError(f"network data ends at byte {len(data)}, {at + n} needed")
    return data[at:at + n]


def read_network(data, at):
    """The network in section 'n' format at offset at: (layers, codes, next offset)."""
    b0 = _take(data, at, 1)[0]
    wide = b0 >= TWO_BYTE_CODES
    count = _take(data, at + 1, 1)[0] if wide else b0
    at += 3 if wide else 2
    if not 1 <= count <= 2:
        raise ValueError(f"network of {count} layers")
    layers = []
    for _ in range(count):
        _, inputs, outputs = _take(data, at, 3)
        at += 3
        biases = np.frombuffer(_take(data, at, outputs), np.int8).astype(np.int64)
        at += outputs
        weights = np.frombuffer(_take(data, at, outputs * inputs), np.int8).astype(np.int64)
        at += outputs * inputs
        scale = int.from_bytes(_take(data, at, 2), "big")
        at += 2
        if scale == 0:
            raise ValueError("layer of scale 0")
        layers.append(IntLayer(weights.reshape(outputs, inputs), biases, scale))
    width = 2 if wide else 1
    raw = _take(data, at, width * outputs)
    codes = [int.from_bytes(raw[width * k:width * (k + 1)], "big") for k in range(outputs)]
    return layers, codes, at + width * outputs


def read_trained_section(data):
    """The inverse of write_trained_section: (group, digit, class_map or
    None, [per-character networks]), each a (layers, codes) pair.
    ValueError on data that is cut short, runs on, or is not in that form."""
    class_map_flag, count = int.from_bytes(_take(data, 0, 2), "big"), int.from_bytes(_take(data, 2, 2), "big")
    at = 4
    *group, at = read_network(data, at)
    *digit, at = read_network(data, at)
    class_map = None
    if class_map_flag:
        *class_map, at = read_network(data, at + 1)
    chars = []
    for _ in range(count):
        if _take(data, at, 1)[0] != 0:
            raise ValueError("per-character network with a name and node links")
        *net, at = read_network(data, at + 1)
        chars.append(tuple(net))
    if at != len(data):
        raise ValueError(f"trained section: {len(data) - at} bytes past the last network")
    return tuple(group), tuple(digit), tuple(class_map) if class_map else None, chars


# ---- Training -------------------------------------------------------------

class FloatLayer:
    """Real-valued weights V and bias c of z = c + V . u, quantised on the
    step alpha = max(|V|, |c|) / 127 rounded to the u16 scale grid."""

    def __init__(self, rng, inputs, outputs):
        self.v = rng.normal(0.0, 1.0 / np.sqrt(inputs), (outputs, inputs))
        self.c = np.zeros(outputs)

    def step(self):
        peak = max(np.abs(self.v).max(), np.abs(self.c).max(), 1e-9)
        scale = int(np.clip(np.round(peak / 127.0 * SCALE_ONE), 1, MAX_SCALE))
        return scale / SCALE_ONE, scale

    def quantised(self):
        alpha, scale = self.step()
        w = np.clip(np.round(self.v / alpha), -128, 127)
        b = np.clip(np.round(self.c / alpha), -128, 127)
        return w, b, alpha, scale

    def to_int(self):
        w, b, _, scale = self.quantised()
        return IntLayer(w, b, scale)


def _float_forward(layers, u, quantise):
    """Real-number pass; with quantise the weights lie on their int8 grid
    (straight-through: gradients flow to the unrounded values)."""
    cache = []
    for k, layer in enumerate(layers):
        if quantise:
            w, b, alpha, _ = layer.quantised()
            v, c = w * alpha, b * alpha
        else:
            v, c = layer.v, layer.c
        z = u @ v.T + c
        cache.append((u, z))
        if k + 1 < len(layers):
            u = np.clip(502.0 * np.tanh(z), -ACT_MAX, ACT_MAX) / INPUT_SCALE
    return z, cache


class Adam:
    def __init__(self, params, rate):
        self.rate, self.t = rate, 0
        self.m = [np.zeros_like(p) for p in params]
        self.s = [np.zeros_like(p) for p in params]

    def update(self, params, grads):
        self.t += 1
        for p, g, m, s in zip(params, grads, self.m, self.s):
            m *= 0.9
            m += 0.1 * g
            s *= 0.999
            s += 0.001 * g * g
            p -= self.rate * (m / (1 - 0.9 ** self.t)) / (np.sqrt(s / (1 - 0.999 ** self.t)) + 1e-8)


def train(x, targets, hidden, epochs=60, qat_epochs=5, rate=0.01, l2=1e-4, seed=0, batch=64, noise=0.0,
          weights=None):
    """Trains a network on integer engine inputs x (n x inputs) with
    one-vs-rest targets (n x outputs, 0/1) on the last layer's logit, then
    fine-tunes on the quantisation grid. Returns the IntLayers. noise adds
    Gaussian noise of that deviation to the inputs (model units: features
    0..1) in the real-number epochs, against fitting the training faces;
    weights, one per sample, scale each sample's share of the loss."""
    rng = np.random.default_rng(seed)
    weights = np.ones(len(x)) if weights is None else np.asarray(weights, dtype=np.float64)
    u_all = np.asarray(x, dtype=np.float64) / INPUT_SCALE
    sizes = [u_all.shape[1]] + ([hidden] if hidden else []) + [targets.shape[1]]
    layers = [FloatLayer(rng, a, b) for a, b in zip(sizes, sizes[1:])]
    params = [p for layer in layers for p in (layer.v, layer.c)]
    opt = Adam(params, rate)
    for epoch in range(epochs + qat_epochs):
        quantise = epoch >= epochs
        order = rng.permutation(len(u_all))
        for start in range(0, len(order), batch):
            idx = order[start:start + batch]
            u = u_all[idx]
            if noise and not quantise:
                u = u + rng.normal(0.0, noise, u.shape)
            z, cache = _float_forward(layers, u, quantise)
            grad_z = (1.0 / (1.0 + np.exp(-z)) - targets[idx]) * weights[idx, None] / len(idx)
            grads = []
            for k in reversed(range(len(layers))):
                u, _ = cache[k]
                grads = [grad_z.T @ u + l2 * layers[k].v, grad_z.sum(axis=0)] + grads
                if k > 0:
                    _, z_prev = cache[k - 1]
                    v = layers[k].quantised()[0] * layers[k].step()[0] if quantise else layers[k].v
                    grad_u = grad_z @ v
                    t = np.tanh(z_prev)
                    live = np.abs(502.0 * t) < ACT_MAX
                    grad_z = grad_u * (502.0 / INPUT_SCALE) * (1 - t * t) * live
            opt.update(params, grads)
    return [layer.to_int() for layer in layers]
