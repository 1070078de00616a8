"""What the generators of the natural and the decimal logarithm's tables share
(gen_ln_tables.py, gen_log10_tables.py): the sixteen mantissa intervals of the single-precision
kernels and the check of their fitted polynomials, the split of a value into a head on a grid and
a float tail, and the sixteen-entry table of -log q_k with its {hi, lo} split.
"""
import struct

import mpmath

import genlib


def from_fbits(b):
    return mpmath.mpf(struct.unpack("<f", struct.pack("<I", b))[0])


def interval(i):
    """Mantissa interval i: [1 + i/16, 1 + (i+1)/16) for i < 8, else [0.75 + (i-8)/32, 0.75 + (i-7)/32)."""
    if i < 8:
        return 1 + mpmath.mpf(i) / 16, 1 + mpmath.mpf(i + 1) / 16
    return mpmath.mpf(3) / 4 + mpmath.mpf(i - 8) / 32, mpmath.mpf(3) / 4 + mpmath.mpf(i - 7) / 32


def check_fit(rows, bound, log):
    """Max |poly(d) * d - log m| / |log m| over each interval stays below bound (relative to log m,
    absolute where log m is tiny)."""
    for i, row in enumerate(rows):
        c = [from_fbits(b) for b in row]  # highest degree first
        a, b = interval(i)
        worst = 0
        for s in range(257):
            m = a + (b - a) * s / 256
            d = m - 1
            p = 0
            for ci in c:
                p = p * d + ci
            exact = log(m)
            err = abs(p * d - exact) / max(abs(exact), mpmath.mpf(2) ** -20)
            worst = max(worst, err)
        assert worst < bound, (i, float(worst))


def on_grid(x, q):
    return mpmath.nint(x / q) * q


def split32(v, grid):
    """{hi, lo} bit images: hi = v on the grid, lo = v - hi to the nearest float."""
    hi = on_grid(v, grid)
    return genlib.float_bits(float(hi)), genlib.float_bits(genlib.nearest_float(v - hi))


def rcp16(log):
    """T[k] = -log q_k as doubles and split {hi on a 2^-40 grid, the rest}, q_k = 1 + k/16 (k < 8)
    or (1 + k/16)/2 (k >= 8)."""
    t16 = []
    for k in range(16):
        q = 1 + mpmath.mpf(k) / 16
        t16.append(-log(q if k < 8 else q / 2))
    d16 = [genlib.double_bits(float(v)) for v in t16]
    hilo = []
    for v in t16:
        hi = on_grid(v, mpmath.mpf(2) ** -40)
        hilo.append((genlib.double_bits(float(hi)), genlib.double_bits(float(v - hi))))
    return d16, hilo


def arrays32(name, typ, cols, fields):
    """A struct of float columns, one field per column of the rows `cols`."""
    F = lambda v: f"F({genlib.hex32(v)})"  # noqa: E731
    s = f"alignas(64) const {typ} {name} = {{\n"
    for c, field in enumerate(fields):
        s += f"  {{  // {field}\n" + genlib.rows([row[c] for row in cols], 8, F) + "  },\n"
    return s + "};\n\n"
