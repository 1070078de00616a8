"""Cell tables of the Pow3o2 table evaluation (src/power/pow3o2_tables.inc).

Cells of [1, 2) of width 1/32 with midpoints c_j = 1 + j/32 + 1/64, j = 0..31. For each type:
  R[j]        the reciprocal of c_j rounded to nearest, negated in the 32f table (the 32f
              evaluation forms (c_j - m) * R[j], the 64f one (m - c_j) * R[j]);
  pair[i]     (hi, lo) of (2^p c_j)^1.5 for i = 32 p + j, p = 0, 1: hi rounded to nearest, lo the
              nearest value to the exact value minus hi.
One departure in the 64f table: the residual of pair 56 lies almost halfway between two doubles,
and the table holds the neighbour one unit further from zero (0xbcbb570206a812d6); the generator
checks that it is that neighbour.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 300
OUT = "src/power/pow3o2_tables.inc"
PAIR56_LO_64F = 0xbcbb570206a812d6


def nearest(x, p):
    if x == 0:
        return mpmath.mpf(0)
    m, e = mpmath.frexp(x)
    return mpmath.ldexp(mpmath.nint(m * 2 ** p), e - p)


def bits(v, p):
    if v == 0:
        return 0
    return genlib.float_bits(float(v)) if p == 24 else genlib.double_bits(float(v))


def table(p):
    c = [1 + mpmath.mpf(j) / 32 + mpmath.mpf(1) / 64 for j in range(32)]
    sign = -1 if p == 24 else 1
    recip = [bits(nearest(sign / cj, p), p) for cj in c]
    pairs = []
    for i in range(64):
        v = (2 ** (i // 32) * c[i % 32]) ** mpmath.mpf(1.5)
        hi = nearest(v, p)
        lo = nearest(v - hi, p)
        pairs.append((bits(hi, p), bits(lo, p)))
    if p == 53:
        hi56, lo56 = pairs[56]
        # one unit in the last place further from zero (a negative residual: pattern + 1)
        assert lo56 + 1 == PAIR56_LO_64F, hex(lo56)
        pairs[56] = (hi56, PAIR56_LO_64F)
    return recip, pairs


def generate():
    r32, p32 = table(24)
    r64, p64 = table(53)
    assert r32[0] == 0xbf7c0fc1 and r32[31] == 0xbf010204 and p32[0][0] == 0x3f8302fe
    text = (genlib.header(__file__, "reciprocals of the cell midpoints and (2^p c_j)^1.5 in (hi, lo)")
            + "// The includer defines F(bits) and D(bits) as the float and double with those bits.\n"
            + "// clang-format off\n"
            + "alignas(64) const Pow3o2CellTable32 pow3o2CellTable_32f = {\n  {\n"
            + genlib.rows(r32, 8, lambda b: f"F({genlib.hex32(b)})", "    ") + "  },\n  {\n"
            + genlib.rows(p32, 4, lambda hl: f"{{F({genlib.hex32(hl[0])}), F({genlib.hex32(hl[1])})}}", "    ")
            + "  },\n};\n\n"
            + "alignas(64) const Pow3o2CellTable64 pow3o2CellTable_64f = {\n  {\n"
            + genlib.rows(r64, 4, lambda b: f"D({genlib.hex64(b)})", "    ") + "  },\n  {\n"
            + genlib.rows(p64, 2, lambda hl: f"{{D({genlib.hex64(hl[0])}), D({genlib.hex64(hl[1])})}}", "    ")
            + "  },\n};\n")
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
