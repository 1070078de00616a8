"""Node tables of the complementary error function (src/erf/erfc_tables.inc).

With D(x0) = (2/sqrt(pi)) exp(-x0^2), every table ends with one zero entry at its clamp node.
32f (8-byte entries, node x0 = k h):
  erfcNodeTable_32f_A21  h = 1/64, 645 entries, S = 2^48: {S erfc(x0), S D(x0)} to nearest.
  erfcNodeTable_32f_A24  h = 1/64, 644 entries, S = 2^64, packed: word 0 = S erfc(x0) toward
                         zero; word 1 = m << 26 | exponent step << 23 | fraction of S D(x0),
                         m = nearest integer of 2^29 (S erfc(x0) - word 0) / T1.
  erfcNodeTable_32f_A11  h = 1/32, 323 entries, S = 2^48, plain.
64f (16-byte entries, S = 2^128):
  erfcNodeTable_64f_A50  x0 = n/128, 3488 entries, {S erfc(x0), S D(x0)} to nearest.
  erfcNodeTable_64f_A26  x0 = n/64, 1744 entries, the same rule.
  erfcNodeTable_64f_A53  x0 = n/128, 3488 entries, packed: W0 = S erfc(x0) toward zero;
                         W1 = m << 55 | exponent step << 52 | fraction of T1,
                         m = nearest integer of (S erfc(x0) - W0) / (2^-61 T1).
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import erf_nodes as en  # noqa: E402
import genlib  # noqa: E402

OUT = "src/erf/erfc_tables.inc"


def values(step, count, scale):
    """[(S erfc(x0), S D(x0))] for x0 = k step, k < count (mpmath values)."""
    return en.node_values(step, count, scale, mpmath.erfc, en.erfc_deriv)


def generate():
    h64, h32 = mpmath.mpf(1) / 64, mpmath.mpf(1) / 32
    a21 = [en.plain32(*v) for v in values(h64, 644, 48)] + [(0, 0)]
    a24 = [en.packed32(t0, t1, 0) for t0, t1 in values(h64, 643, 64)] + [(0, 0)]
    a11 = [en.plain32(*v) for v in values(h32, 322, 48)] + [(0, 0)]
    v128 = values(mpmath.mpf(1) / 128, 3487, 128)
    d50 = [en.plain64(*v) for v in v128] + [(0, 0)]
    d26 = [en.plain64(*v128[2 * n]) for n in range(1743)] + [(0, 0)]
    d53 = [en.packed64(t0, t1, 0) for t0, t1 in v128] + [(0, 0)]

    assert len(a21) == 645 and len(a24) == 644 and len(a11) == 323
    assert a21[:3] == [(0x57800000, 0x57906ebb), (0x577b7ca2, 0x579065b4), (0x5776f9d5, 0x57904aa3)]
    assert a21[643] == (0x0c946596, 0x0ebb479f)
    assert a24[:3] == [(0x5f800000, 0x00106ebb), (0x5f7b7ca2, 0x1c9065b4), (0x5f76f9d4, 0x64904aa3)]
    assert a24[642] == (0x14cb653a, 0x0680259a)
    assert a11[:3] == [(0x57800000, 0x57906ebb), (0x5776f9d5, 0x57904aa3), (0x576df82b, 0x578fde94)]
    assert a11[321] == (0x0ccb653b, 0x0f00259a)
    assert d50[0] == (0x47f0000000000000, 0x47f20dd750429b6d)
    assert d50[1] == (0x47efb7c9030853b3, 0x47f20d8f1975c85d)
    assert d50[128] == (0x47c4226162fbddd5, 0x47da911f096fbc26)
    assert d50[3486] == (0x04b44ae6c097e3b8, 0x051148391a9b5b70)
    assert d26[64] == (0x47c4226162fbddd5, 0x47da911f096fbc26)
    assert d26[1742] == (0x04c7c5a693980a40, 0x05243bdb9112e65b)
    assert d53[0] == (0x47f0000000000000, 0x00020dd750429b6d)
    assert d53[1] == (0x47efb7c9030853b2, 0x71120d8f1975c85d)
    assert d53[128] == (0x47c4226162fbddd4, 0x451a911f096fbc26)
    assert d53[3486] == (0x04b44ae6c097e3b7, 0x036148391a9b5b70)

    tables = {"32f_A21": a21, "32f_A24": a24, "32f_A11": a11, "64f_A50": d50, "64f_A53": d53, "64f_A26": d26}
    text = en.emit_family(__file__, "erfcNodeTable", "scaled erfc and its derivative at the grid nodes.",
                          "is the zero entry", tables)
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
