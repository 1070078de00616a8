"""Tables of the single-precision trigonometric reduction (src/trig/reduce_32f_tables.inc).

invTwoPiBits_32f  row e (e = 0..255, the biased exponent of a float argument) holds
                  floor(2^(e-54) / (2 pi)) mod 2^96 as three 32-bit words, most significant first:
                  the bits of 1/(2 pi) that a significand of exponent e multiplies into the
                  fraction of a turn and the 64 bits below it.
sinTable256_32f   rows {a, b, c, d} for t = 2 pi j/256, j = 0..255: d the signed power of two
                  nearest cos t in the logarithmic sense (+0 where cos t = 0), a = RN(cos t - d),
                  b = RN(sin t), c = RN(sin t - b). Every zero is +0.
cosTable256_32f   row j is row (j + 64) mod 256 of the sine table.

Values come from 1200-bit mpmath, rounded once; the rows at multiples of pi/4 are set exactly
(there the transcendental values are 0, +-1 or +-2^-1/2, which the rule must see exactly).
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 1200
OUT = "src/trig/reduce_32f_tables.inc"


def inv_two_pi_rows():
    inv = 1 / (2 * mpmath.pi)
    out = []
    for e in range(256):
        v = int(mpmath.floor(mpmath.ldexp(inv, e - 54))) % (1 << 96)
        out.append(((v >> 64) & 0xffffffff, (v >> 32) & 0xffffffff, v & 0xffffffff))
    assert all(r == (0, 0, 0) for r in out[:57]) and out[57] == (0, 0, 1)
    assert out[140] == (0x000a2f98, 0x36e4e441, 0x529fc275)
    assert out[255] == (0x9a6ee06d, 0xb14acc9e, 0x21c820ff)
    return out


def sin_row(j):
    t = 2 * mpmath.pi * j / 256
    q, m = divmod(j, 64)
    if m == 0:  # t a multiple of pi/2: exact values
        c, s = [(1, 0), (0, 1), (-1, 0), (0, -1)][q]
        d = float(c)
        return (genlib.float_bits(0.0), genlib.float_bits(float(s)), 0, genlib.float_bits(d))
    c, s = mpmath.cos(t), mpmath.sin(t)
    if m == 32:  # |cos t| = 2^-1/2 exactly: the larger power
        k = 0
    else:
        k = int(mpmath.floor(mpmath.log(abs(c), 2) + mpmath.mpf(1) / 2))
    d = mpmath.ldexp(mpmath.sign(c), k)
    a = genlib.nearest_float(c - d)
    b = genlib.nearest_float(s)
    lo = genlib.nearest_float(s - b)
    return tuple(genlib.float_bits(v) for v in (a, b, lo, float(d)))


def tables():
    inv = inv_two_pi_rows()
    sin = [sin_row(j) for j in range(256)]
    assert sin[0] == (0, 0, 0, 0x3f800000)
    assert sin[1] == (0xb99de7df, 0x3cc90ab0, 0xb005c998, 0x3f800000)
    assert sin[32] == (0xbe95f61a, 0x3f3504f3, 0x324fe77a, 0x3f800000)
    assert sin[64] == (0, 0x3f800000, 0, 0)
    assert sin[96] == (0x3e95f61a, 0x3f3504f3, 0x324fe77a, 0xbf800000)
    assert sin[128] == (0, 0, 0, 0xbf800000)
    cos = [sin[(j + 64) % 256] for j in range(256)]
    return inv, sin, cos


def generate():
    inv, sin, cos = tables()
    H = genlib.hex32
    F = lambda v: f"F({H(v)})"  # noqa: E731
    text = genlib.header(__file__, "bits of 1/(2 pi) by exponent; sin and cos of 2 pi j/256.")
    text += "// F builds a float from its bit image.\n// clang-format off\n"
    text += "// Row e: floor(2^(e-54)/(2 pi)) mod 2^96, most significant word first.\n"
    text += "alignas(64) const uint32_t invTwoPiBits_32f[768] = {\n"
    text += genlib.rows([w for r in inv for w in r], 6, H, "  ")
    text += "};\n\n"
    for name, t in (("sinTable256_32f", sin), ("cosTable256_32f", cos)):
        text += f"// Rows {{a, b, c, d}}, j = 0..255.\nalignas(64) const float {name}[1024] = {{\n"
        text += genlib.rows([w for r in t for w in r], 8, F, "  ")
        text += "};\n\n"
    text += "// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
