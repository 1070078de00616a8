"""Tables of the real Pow kernels and special-case routines (src/power/pow_tables.inc).

Scalar evaluation (float-float in 32f, double-double in 64f):
  powLogTables_{32f,64f}  three reduction stages of short reciprocals T and pairs {hi, lo} of their
                          base-2 logarithms. Stage 1 centres 1 + i/8 (32f) or 1 + i/32 (64f), T = 1/c
                          on a 2^-7 grid (32f) or to 15 significant bits (64f), pair = -log2 T, minus 1
                          in the upper half of the rows; stage 2 centres 1 + i/32 / (56 + i)/64 (32f),
                          1 + i/512 / (992 + i)/1024 (64f), T = 1/c on a 2^-6 grid or to 15 bits;
                          stage 3 centres 1 + i/256 / (496 + i)/512 (32f), 1 + i/2^15 / (2^16-128+i)/2^16
                          (64f), T = G/c on a 2^-9 or 2^-22 grid, pair = -log2(T/G). hi is the exact
                          value truncated to a multiple of 2^-17 (2^-42), lo the nearest value to the rest.
  powExp2Table128_{32f,64f}  {hi, lo} of 2^(j/128): 32f hi with 23 significant bits, lo the nearest
                          float to the rest; 64f hi the nearest double, lo the nearest double to the rest.
Vector kernels:
  powLog2Table32_{32f,64f}   {hi, lo} of -log2 r (j <= 15) or 1 - log2 r (j >= 16), r = 1 + j/32;
                          hi on a 2^-16 (2^-40) grid, lo the nearest value to the rest.
  powLog2Table16_32f      nearest float of -log2 r, minus 1 for 1 <= j <= 7, r = 1/2 + j/32 (row 0: 0).
  powLog2Table16_64f      nearest double of -log2 r (j <= 7) or 1 - log2 r (j >= 8), r = 1 + j/16
                          (row 0: -0.0).
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 400
OUT = "src/power/pow_tables.inc"
F = mpmath.mpf
G32 = F(738) / 512                      # 1.44140625 (0x3fb88000)
G64 = mpmath.mpf(0x3ff7154740000000 & ((1 << 52) - 1) | (1 << 52)) / 2 ** 52  # 1.442694902420044


def nearest(x, p):
    """x rounded to p significant bits, ties to even."""
    if x == 0:
        return F(0)
    m, e = mpmath.frexp(x)
    return mpmath.ldexp(mpmath.nint(m * 2 ** p), e - p)


def on_grid(x, q, mode):
    v = x * 2 ** q
    v = mpmath.nint(v) if mode == "n" else (mpmath.floor(v) if v >= 0 else mpmath.ceil(v))
    return v / F(2) ** q


def fb(v):
    return genlib.hex32(genlib.float_bits(float(v)))


def db(v):
    return genlib.hex64(genlib.double_bits(float(v)))


def log2(x):
    return mpmath.log(x, 2)


def stage(rows, centre, recip, value, q, p):
    T, pairs = [], []
    for i in range(rows):
        t = recip(centre(i))
        v = value(i, t)
        hi = on_grid(v, q, "z")
        lo = nearest(v - hi, p)
        T.append(t)
        pairs.append((hi, lo))
    return T, pairs


def log_tables(is32):
    if is32:
        p, q = 24, 17
        s1 = stage(9, lambda i: 1 + F(i) / 8, lambda c: on_grid(1 / c, 7, "n"),
                   lambda i, t: -log2(t) - (1 if i >= 4 else 0), q, p)
        s2 = stage(9, lambda i: 1 + F(i) / 32 if i <= 2 else F(56 + i) / 64,
                   lambda c: on_grid(1 / c, 6, "n"), lambda i, t: -log2(t), q, p)
        s3 = stage(17, lambda i: 1 + F(i) / 256 if i <= 4 else F(496 + i) / 512,
                   lambda c: on_grid(G32 / c, 9, "n"), lambda i, t: -log2(t / G32), q, p)
    else:
        p, q = 53, 42
        s1 = stage(33, lambda i: 1 + F(i) / 32, lambda c: nearest(1 / c, 15),
                   lambda i, t: -log2(t) - (1 if i >= 16 else 0), q, p)
        s2 = stage(33, lambda i: 1 + F(i) / 512 if i <= 14 else F(992 + i) / 1024,
                   lambda c: nearest(1 / c, 15), lambda i, t: -log2(t), q, p)
        s3 = stage(129, lambda i: 1 + F(i) / 2 ** 15 if i <= 60 else F(2 ** 16 - 128 + i) / 2 ** 16,
                   lambda c: on_grid(G64 / c, 22, "n"), lambda i, t: -log2(t / G64), q, p)
    for T, pairs in (s1, s2, s3):
        assert pairs[0] == (0, 0) and pairs[-1] == (0, 0)
    return s1, s2, s3


def exp2_128(is32):
    out = []
    for j in range(128):
        v = F(2) ** (F(j) / 128)
        hi = nearest(v, 23 if is32 else 53)
        out.append((hi, nearest(v - hi, 24 if is32 else 53)))
    return out


def log2_32(is32):
    out = []
    for j in range(32):
        r = 1 + F(j) / 32
        v = -log2(r) + (1 if j >= 16 else 0) if j else F(0)
        hi = on_grid(v, 16 if is32 else 40, "n")
        out.append((hi, nearest(v - hi, 24 if is32 else 53)))
    return out


def fmt_stage(name, T, pairs, b):
    n = len(T)
    s = f"  {{  // {name}: T\n" + genlib.rows([f"F({b(t)})" if b is fb else f"D({b(t)})" for t in T],
                                              8, str, "    ") + "  },\n"
    s += "  {  // {hi, lo}\n" + genlib.rows(
        [("{F(%s), F(%s)}" if b is fb else "{D(%s), D(%s)}") % (b(h), b(l)) for h, l in pairs],
        4, str, "    ") + "  },\n"
    return s


def generate():
    t32 = log_tables(True)
    t64 = log_tables(False)
    # telling rows
    assert fb(t32[0][0][1]) == "0x3f640000" and fb(t32[0][1][1][0]) == "0x3e2b1e00"
    assert fb(t32[0][1][1][1]) == "0x36614ffd" and fb(t32[2][0][1]) == "0x3fb7c000"
    e32, e64 = exp2_128(True), exp2_128(False)
    assert fb(e32[1][0]) == "0x3f80b1ee" and fb(e32[1][1]) == "0xb3b02666"
    l32, l64 = log2_32(True), log2_32(False)
    assert (fb(l32[1][0]), fb(l32[1][1])) == ("0xbd35d000", "0xb6d3758f")
    assert (fb(l32[16][0]), fb(l32[16][1])) == ("0x3ed48000", "0xb5d1cfdf")
    assert (db(l64[1][0]), db(l64[1][1])) == ("0xbfa6bad3758e0000", "0xbd5fb0e626c0de13")
    assert (db(l64[16][0]), db(l64[16][1])) == ("0x3fda8ff971810000", "0x3d44bc302ffa76fb")
    s16 = [F(0)] + [nearest(-log2(F(1) / 2 + F(j) / 32) - (1 if j <= 7 else 0), 24) for j in range(1, 16)]
    assert fb(s16[1]) == "0xbdb31fb8" and fb(s16[8]) == "0x3ed47fcc"
    d16 = [nearest(-log2(1 + F(j) / 16) + (1 if j >= 8 else 0), 53) for j in range(16)]
    assert db(d16[1]) == "0xbfb663f6fac91316" and db(d16[8]) == "0x3fda8ff971810a5e"
    text = genlib.header(__file__, "reduction, logarithm and 2^(j/128) tables from their defining rules")
    text += "// The includer defines F(bits) and D(bits) as the float and double with those bits.\n"
    text += "// clang-format off\n"
    for nm, tabs, b in (("32f", t32, fb), ("64f", t64, db)):
        text += f"const PowLogTables_{nm} powLogTables_{nm} = {{\n"
        for k, (T, pairs) in enumerate(tabs):
            text += fmt_stage(f"stage {k + 1}", T, pairs, b)
        text += "};\n"
    for nm, rows, b, w in (("32f", e32, fb, "F"), ("64f", e64, db, "D")):
        text += f"const PowPair_{nm} powExp2Table128_{nm}[128] = {{\n"
        text += genlib.rows([f"{{{w}({b(h)}), {w}({b(l)})}}" for h, l in rows], 4, str, "  ")
        text += "};\n"
    for nm, rows, b, w in (("32f", l32, fb, "F"), ("64f", l64, db, "D")):
        text += f"alignas(64) const PowLog2Table32_{nm} powLog2Table32_{nm} = {{\n"
        text += "  {\n" + genlib.rows([f"{w}({b(h)})" for h, _ in rows], 8, str, "    ") + "  },\n"
        text += "  {\n" + genlib.rows([f"{w}({b(l)})" for _, l in rows], 8, str, "    ") + "  },\n"
        text += "};\n"
    text += "alignas(64) const float powLog2Table16_32f[16] = {\n"
    text += genlib.rows([f"F({fb(v)})" for v in s16], 8, str, "  ") + "};\n"
    d16s = ["D(0x8000000000000000)"] + [f"D({db(v)})" for v in d16[1:]]
    text += "alignas(64) const double powLog2Table16_64f[16] = {\n"
    text += genlib.rows(d16s, 4, str, "  ") + "};\n"
    text += "// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
