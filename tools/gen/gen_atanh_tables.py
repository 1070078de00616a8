"""Logarithm tables of Atanh (src/hyperbolic/atanh_tables.inc).

Entry j holds ln(1 + j/2^K) (K = 5 in single, 4 in double precision), halved where the kernel
folds the factor 1/2 of atanh into its table (32f A21 and A11, 64f A50 and A26):
split columns: hi on the 2^-13 (single) or 2^-40 (double) grid, lo = (value - hi) rounded once;
one-column tables: the value rounded once. The grids keep the differences of two hi entries and
d ln2_hi exact.

The values are computed with 256-bit mpmath and rounded once; the known rows are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402
from gen_asinh_tables import nearest_double, split  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/hyperbolic/atanh_tables.inc"


def values(n, half):
    return [mpmath.log(1 + mpmath.mpf(j) / n) / (2 if half else 1) for j in range(n)]


def tables():
    t = {}
    t["32f_A21"] = split(values(32, True), 13, genlib.nearest_float)
    t["32f_A24"] = split(values(32, False), 13, genlib.nearest_float)
    t["32f_A11"] = [genlib.nearest_float(v) for v in values(32, True)]
    t["64f_A50"] = split(values(16, True), 40, nearest_double)
    t["64f_A53"] = split(values(16, False), 40, nearest_double)
    t["64f_A26"] = [nearest_double(v) for v in values(16, True)]
    fb, db = genlib.float_bits, genlib.double_bits
    known32 = {"32f_A21": [(1, 0x3c7c0000, 0x36a6c39e), (16, 0x3e4fa000, 0xb7dc1340), (31, 0x3ead7000, 0xb83fb3ca)],
               "32f_A24": [(1, 0x3cfc0000, 0x3726c39e), (16, 0x3ecfa000, 0xb85c1340), (31, 0x3f2d6800, 0x3800986b)]}
    for k, rows in known32.items():
        for j, h, lo in rows:
            assert (fb(t[k][0][j]), fb(t[k][1][j])) == (h, lo), (k, j)
    known64 = {"64f_A50": [(1, 0x3f9f0a30c0100000, 0x3d562a6617cc9717), (8, 0x3fc9f323ecbf8000, 0x3d484bf2b68d766f),
                           (15, 0x3fd52a2d265bc000, 0x3d36abb9df22bc57)],
               "64f_A53": [(1, 0x3faf0a30c0120000, 0xbd53ab33d066d1d2), (8, 0x3fd9f323ecbf8000, 0x3d584bf2b68d766f),
                           (15, 0x3fe52a2d265bc000, 0x3d46abb9df22bc57)]}
    for k, rows in known64.items():
        for j, h, lo in rows:
            assert (db(t[k][0][j]), db(t[k][1][j])) == (h, lo), (k, j)
    assert fb(t["32f_A11"][1]) == 0x3c7c14d8 and fb(t["32f_A11"][31]) == 0x3ead6a02
    assert db(t["64f_A26"][1]) == 0x3f9f0a30c01162a6 and db(t["64f_A26"][15]) == 0x3fd52a2d265bc5ab
    return t


def generate():
    t = tables()
    F = lambda v: f"F({genlib.hex32(genlib.float_bits(v))})"  # noqa: E731
    D = lambda v: f"D({genlib.hex64(genlib.double_bits(v))})"  # noqa: E731
    text = genlib.header(__file__, "ln(1 + j/32) and ln(1 + j/16), halved in four classes, split or rounded once.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    for k in ("32f_A21", "32f_A24", "64f_A50", "64f_A53"):
        fmt, per, typ = (F, 4, "AtanhLogTable32") if k.startswith("32") else (D, 2, "AtanhLogTable64")
        hi, lo = t[k]
        text += f"const {typ} atanhLogTable_{k} = {{\n  {{\n"
        text += genlib.rows(hi, per, fmt, "    ") + "  },\n  {\n" + genlib.rows(lo, per, fmt, "    ") + "  }};\n"
    text += "const float atanhLogTable_32f_A11[32] = {\n" + genlib.rows(t["32f_A11"], 4, F) + "};\n"
    text += "const double atanhLogTable_64f_A26[16] = {\n" + genlib.rows(t["64f_A26"], 2, D) + "};\n"
    text += "// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
