"""Table of Log1p (src/explog/log1p_tables.inc).

lnSplitTable65_32f  rows {a, b, c} of the single-precision scalar logarithm, j = 0..64:
                    a = round(2^7/(1 + j/64))/2^7 (a short reciprocal of 1 + j/64, a multiple of
                    1/128), b a multiple of 2^-18 within 2^-15 of -ln a (so the head sums of the
                    routine stay exact), c = -ln a - b to the nearest float. b is -ln a rounded to
                    the 2^-18 grid, except in the rows whose heads have fixed known bit images
                    (SPLIT_HEADS, not the nearest grid point): those heads meet the same rule
                    (checked), and c is computed from them like every other row.

The values are computed with 256-bit mpmath and rounded once; the known rows are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/explog/log1p_tables.inc"

# Heads of lnSplitTable65_32f with fixed known bit images, j -> b.
SPLIT_HEADS = {3: 0x3d44c000}


def table():
    rows = []
    q = mpmath.mpf(2) ** -18
    for j in range(65):
        a = mpmath.nint(128 / (1 + mpmath.mpf(j) / 64)) / 128
        v = -mpmath.log(a)
        b = mpmath.nint(v / q) * q
        if j in SPLIT_HEADS:
            import struct
            b = mpmath.mpf(struct.unpack("<f", struct.pack("<I", SPLIT_HEADS[j]))[0])
            assert b == mpmath.nint(b / q) * q
        assert genlib.nearest_float(b) == b and abs(b - v) <= mpmath.mpf(2) ** -15
        rows.append((genlib.float_bits(float(a)), genlib.float_bits(float(b)),
                     genlib.float_bits(genlib.nearest_float(v - b))))
    assert rows[0] == (0x3f800000, 0, 0)
    assert rows[64] == (0x3f000000, 0x3f317200, 0x35bfbe8e)
    assert rows[1] == (0x3f7c0000, 0x3c810000, 0x35acb127)
    assert rows[3] == (0x3f740000, 0x3d44c000, 0xb7d57ad8)
    assert rows[62] == (0x3f020000, 0x3f2d7a00, 0x34386c94)
    assert rows[60][0] == rows[61][0]
    return rows


def generate():
    rows = table()
    F = lambda v: f"F({genlib.hex32(v)})"  # noqa: E731
    text = genlib.header(__file__, "short reciprocals of 1 + j/64 with -ln of them split for exact sums.")
    text += "// F builds a float from its bit image.\n// clang-format off\n"
    text += "// Rows {a, b, c}.\nconst float lnSplitTable65_32f[65][3] = {\n"
    text += "".join(f"    {{{F(a)}, {F(b)}, {F(c)}}},\n" for a, b, c in rows)
    text += "};\n// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
