"""Tables of the real arc tangent (src/invtrig/atan_tables.inc).

atanQuarterTable_32f  hi[i] = atan(i/4) to the nearest float, lo[i] = atan(i/4) - hi[i] to the
                      nearest float, i = 0..31; rows 27 and 29 of lo hold one unit in the last
                      place more in magnitude than the rounded remainder.
atanQuarterTable_64f  hi[i] = atan(i/4) to the nearest double, lo[i] = Q - hi[i] to the nearest
                      double, Q being atan(i/4) rounded to 113 significant bits.

The values are computed with 256-bit mpmath and rounded once; the known rows are checked.
"""
import os
import struct
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/invtrig/atan_tables.inc"

# lo rows of the single table that hold one unit more in magnitude than the rounded value
WIDENED_32 = (27, 29)


def away_one_ulp32(bits):
    """The float one unit in the last place farther from zero (same sign)."""
    return bits + 1


def row32(i):
    v = mpmath.atan(mpmath.mpf(i) / 4)
    hi = genlib.nearest_float(v)
    lo = genlib.float_bits(genlib.nearest_float(v - hi)) if v != hi else 0
    if i in WIDENED_32:
        lo = away_one_ulp32(lo)
    return genlib.float_bits(hi), lo


def round_bits(v, p):
    """v rounded to p significant bits (nearest, ties to even)."""
    if v == 0:
        return mpmath.mpf(0)
    m, e = mpmath.frexp(v)
    return mpmath.ldexp(mpmath.nint(mpmath.ldexp(m, p)), e - p)


def row64(i):
    v = mpmath.atan(mpmath.mpf(i) / 4)
    hi = float(v)  # mpmath -> float rounds to nearest
    q = round_bits(v, 113)
    return genlib.double_bits(hi), genlib.double_bits(float(q - hi))


def tables():
    t32 = [row32(i) for i in range(32)]
    t64 = [row64(i) for i in range(32)]
    assert t32[0] == (0, 0) and t64[0] == (0, 0)
    assert t32[1] == (0x3e7adbb0, 0xb15a6fe4)
    assert t32[4][0] == 0x3f490fdb and t32[31][0] == 0x3fb8a2f5
    assert t32[27][1] == 0xb190a736 and t32[29][1] == 0x32e86bfe
    assert t64[1] == (0x3fcf5b75f92c80dd, 0x3c68ab6e3cf7afbd)
    assert t64[4][0] == 0x3fe921fb54442d18 and t64[31][0] == 0x3ff7145eac2088a4
    return t32, t64


def generate():
    t32, t64 = tables()
    F = lambda v: f"F({genlib.hex32(v)})"  # noqa: E731
    D = lambda v: f"D({genlib.hex64(v)})"  # noqa: E731
    text = genlib.header(__file__, "atan(i/4), i = 0..31, split into a nearest head and a tail.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += "alignas(64) const AtanQuarterTable_32f atanQuarterTable_32f = {\n  {\n"
    text += genlib.rows([h for h, _ in t32], 8, F)
    text += "  },\n  {\n"
    text += genlib.rows([l for _, l in t32], 8, F)
    text += "  },\n};\n\n"
    text += "alignas(64) const AtanQuarterTable_64f atanQuarterTable_64f = {\n  {\n"
    text += genlib.rows([h for h, _ in t64], 4, D)
    text += "  },\n  {\n"
    text += genlib.rows([l for _, l in t64], 4, D)
    text += "  },\n};\n// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
