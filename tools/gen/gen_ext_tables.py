"""Tables of the extended-precision real helpers (src/complex/ext_tables.inc).

extLnRcpTable    r_j = round(2048 / (1 + (2j+1)/512)) / 2048, the reciprocal of the midpoint of
                 [1 + j/256, 1 + (j+1)/256) on a 2^-11 grid, as floats.
extLnTable       {hi, lo}: hi + lo = -ln r_j, hi with 40 significant bits, lo the rest to double.
extAsinhLnTable  {lo, hi}: the same sum with hi holding 21 significant bits.
extExpTable      {hi, lo} for j = -128 ... 127 (row j + 128): hi = 2^(j/256) to 32 significant
                 bits, lo = 2^(j/256) - hi to double.

The short heads keep the products and sums of the table steps exact. The heads of extLnTable are
not -ln r_j rounded to nearest: its known row 0, 0x3f60040155d5a000, is reproduced only with the
head rounded upward to 40 bits, so every head of that table is rounded upward (lo <= 0). The heads
of extAsinhLnTable and extExpTable are rounded to nearest, which reproduces their known rows.
"""
import os
import struct
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/complex/ext_tables.inc"


def dbits(x):
    return struct.unpack("<Q", struct.pack("<d", float(x)))[0]


def fbits(x):
    return struct.unpack("<I", struct.pack("<f", float(x)))[0]


def to_double(x):
    """x rounded to nearest double (mpmath value -> exact mpf of a double)."""
    return mpmath.mpf(float(mpmath.mpf(x)))


def round_bits(x, bits, mode):
    """x rounded to `bits` significant bits; mode 'n' (nearest) or 'u' (upward)."""
    m, e = mpmath.frexp(x)  # x = m * 2^e, 0.5 <= |m| < 1
    scaled = m * mpmath.mpf(2) ** bits
    q = mpmath.ceil(scaled) if mode == "u" else mpmath.nint(scaled)
    return mpmath.ldexp(q, e - bits)


def rcp(j):
    return mpmath.nint(mpmath.mpf(2048) / (1 + mpmath.mpf(2 * j + 1) / 512)) / 2048


def ln_pair(j, bits, mode):
    v = -mpmath.log(rcp(j))
    hi = round_bits(v, bits, mode)
    return hi, to_double(v - hi)


def exp_pair(j):
    v = mpmath.mpf(2) ** (mpmath.mpf(j) / 256)
    hi = round_bits(v, 32, "n")
    return hi, to_double(v - hi)


def tables():
    r = [rcp(j) for j in range(256)]
    ln = [ln_pair(j, 40, "u") for j in range(256)]
    asinh = [ln_pair(j, 21, "n") for j in range(256)]
    ex = [exp_pair(j) for j in range(-128, 128)]
    # Known rows.
    assert float(r[0]) == 0.998046875 and float(r[255]) == 0.50048828125
    assert (dbits(ln[0][0]), dbits(ln[0][1])) == (0x3f60040155d5a000, 0xbce76218f98e1114)
    assert (dbits(asinh[0][1]), dbits(asinh[0][0])) == (0x3e0575622779c19c, 0x3f60040100000000)
    assert ex[128] == (1, 0)
    assert (float(ex[0][0]), float(ex[0][1])) == (0.7071067811921239, -5.576365522251341e-12)
    return r, ln, asinh, ex


def generate():
    r, ln, asinh, ex = tables()
    h = genlib.hex64
    text = genlib.header(__file__, "the tables of the extended-precision real helpers.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += "const float extLnRcpTable[256] = {\n"
    text += genlib.rows([fbits(v) for v in r], 8, lambda b: f"F({genlib.hex32(b)})")
    text += "};\n\n// {hi, lo}: hi + lo = -ln extLnRcpTable[j], hi with at most 40 significant bits.\n"
    text += "const double extLnTable[256][2] = {\n"
    text += genlib.rows(ln, 2, lambda p: f"{{D({h(dbits(p[0]))}), D({h(dbits(p[1]))})}}")
    text += "};\n\n// {lo, hi}: the same sum with hi holding at most 21 significant bits.\n"
    text += "const double extAsinhLnTable[256][2] = {\n"
    text += genlib.rows(asinh, 2, lambda p: f"{{D({h(dbits(p[1]))}), D({h(dbits(p[0]))})}}")
    text += "};\n\n// Row j + 128: {hi, lo} with hi + lo = 2^(j/256), hi with at most 32 significant bits.\n"
    text += "const double extExpTable[256][2] = {\n"
    text += genlib.rows(ex, 2, lambda p: f"{{D({h(dbits(p[0]))}), D({h(dbits(p[1]))})}}")
    text += "};\n// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
