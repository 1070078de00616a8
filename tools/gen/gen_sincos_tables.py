"""Tables of the scalar sine and cosine (src/explog/sincos_tables.inc).

sinCosPi32Table_64f  rows {cosOffset, sinHigh, sinLow, cosBase} for t = i pi/32, i = 0..63:
                     sinHigh = sin t to the nearest double, sinLow = sin t - sinHigh to 24
                     significant bits (0 where sinHigh is exact), cosBase = the signed power of
                     two nearest to cos t (-0.0 where cos t = 0), cosOffset = cos t - cosBase to
                     the nearest double. Rows 16 and 48 (cos t = 0) hold cosBase = -0.0; row 48
                     also cosOffset = -0.0; every other exact zero is +0.0.
twoOverPiPieces25    entry 0 = 0.0, entry i = (floor(2^(25 i) 2/pi) mod 2^25) 2^(201 - 25 i),
                     i = 1..49: the bits of 2/pi 2^201 in 25-bit pieces.

Values come from 1500-bit mpmath and are rounded once; the known rows are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 1500
OUT = "src/explog/sincos_tables.inc"


def round_bits(v, bits):
    """v rounded to the nearest number of `bits` significant bits, as a Python float."""
    if v == 0:
        return 0.0
    m, e = mpmath.frexp(v)
    return float(mpmath.ldexp(mpmath.nint(m * 2 ** bits), e - bits))


def nearest_power_of_two(c):
    """The signed power of two with the least absolute difference from c (c != 0)."""
    a = abs(c)
    k = int(mpmath.floor(mpmath.log(a, 2)))
    lo, hi = mpmath.mpf(2) ** k, mpmath.mpf(2) ** (k + 1)
    p = lo if a - lo < hi - a else hi
    return float(p if c > 0 else -p)


def pi32_row(i):
    t = i * mpmath.pi / 32
    s, c = mpmath.sin(t), mpmath.cos(t)
    if i in (0, 32):
        s = mpmath.mpf(0)
    if i in (16, 48):
        c = mpmath.mpf(0)
        s = mpmath.mpf(1 if i == 16 else -1)
    sh = float(s)
    sl = round_bits(s - sh, 24)
    if c == 0:
        cb = -0.0
        co = -0.0 if i == 48 else 0.0
    else:
        cb = nearest_power_of_two(c)
        co = float(c - cb)
    return [co, sh, sl, cb]


def pieces():
    two_over_pi = 2 / mpmath.pi
    out = [0.0]
    for i in range(1, 50):
        d = int(mpmath.floor(mpmath.mpf(2) ** (25 * i) * two_over_pi)) % (1 << 25)
        out.append(float(mpmath.ldexp(d, 201 - 25 * i)))
        # The reduction drops whole turns by clearing the low 37 - u bits of a sum that is at
        # least xh p_1 >= d 2^(u + 6); that leaves multiples of 8 octants only if d >= 2^12.
        assert i == 49 or d >= 1 << 12, (i, d)
    return out


def tables():
    rows = [[genlib.double_bits(v) for v in pi32_row(i)] for i in range(64)]
    known = {1: [0xbf73b92e176d6d31, 0x3fb917a6bc29b42c, 0xbc3e2718e0000000, 0x3ff0000000000000],
             8: [0x3fca827999fcef32, 0x3fe6a09e667f3bcd, 0xbc8bdd3420000000, 0x3fe0000000000000],
             15: [0xbf9ba1650f592f50, 0x3fefd88da3d12526, 0xbc887df640000000, 0x3fc0000000000000],
             17: [0x3f9ba1650f592f50, 0x3fefd88da3d12526, 0xbc887df640000000, 0xbfc0000000000000],
             0: [0, 0, 0, 0x3ff0000000000000],
             16: [0, 0x3ff0000000000000, 0, 0x8000000000000000],
             32: [0, 0, 0, 0xbff0000000000000],
             48: [0x8000000000000000, 0xbff0000000000000, 0, 0x8000000000000000]}
    for i, r in known.items():
        assert rows[i] == r, (i, [hex(v) for v in rows[i]])
    bases = ([1.0] * 8 + [0.5] * 5 + [0.25] * 2 + [0.125] + [-0.0] + [-0.125] + [-0.25] * 2 +
             [-0.5] * 5 + [-1.0] * 15 + [-0.5] * 5 + [-0.25] * 2 + [-0.125] + [-0.0] + [0.125] +
             [0.25] * 2 + [0.5] * 5 + [1.0] * 7)
    assert [genlib.double_bits(b) for b in bases] == [r[3] for r in rows]
    p = [genlib.double_bits(v) for v in pieces()]
    assert p[0] == 0 and p[1] == 0x4c745f3060000000 and p[9] == 0x3fe458eae0000000
    assert p[49] == 0x016aeafc20000000
    return rows, p


def generate():
    rows, p = tables()
    D = lambda v: f"D({genlib.hex64(v)})"  # noqa: E731
    text = genlib.header(__file__, "sin and cos at multiples of pi/32; 2/pi in 25-bit pieces.")
    text += "// D builds a double from its bit image.\n// clang-format off\n"
    text += "// Rows {cosOffset, sinHigh, sinLow, cosBase} of t = i pi/32.\n"
    text += "alignas(64) const SinCosRow sinCosPi32Table_64f[64] = {\n"
    for i, r in enumerate(rows):
        text += "    {" + ", ".join(D(v) for v in r) + f"}},  // {i}\n"
    text += "};\n\n"
    text += "// (floor(2^(25 i) 2/pi) mod 2^25) 2^(201 - 25 i); entry 0 is 0.\n"
    text += "alignas(64) const double twoOverPiPieces25[50] = {\n"
    text += genlib.rows(p, 5, D)
    text += "};\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
