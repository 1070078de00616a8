"""Logarithm tables of Asinh (src/hyperbolic/asinh_tables.inc), read by Asinh and Acosh.

Entry j holds -ln(1 + j/2^K), the logarithm of a reciprocal rounded to K fraction bits:
asinhLogTable_32f     K = 5: hi on the 2^-13 grid, lo = (value - hi) to the nearest float
asinhLogTable_32f_A11 K = 5: the value to the nearest float
asinhLogTable_64f     K = 4: hi on the 2^-40 grid, lo = (value - hi) to the nearest double
asinhLogTable_64f_A26 K = 4: the value to the nearest double
The grids keep hi - n ln2_hi exact for every exponent n the kernels meet.

The values are computed with 256-bit mpmath and rounded once; the known rows are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/hyperbolic/asinh_tables.inc"


def nearest_double(x):
    m, e = mpmath.frexp(x)
    return float(mpmath.ldexp(mpmath.nint(m * 2 ** 53), e - 53)) if x != 0 else 0.0


def split(values, grid, near):
    q = mpmath.mpf(2) ** -grid
    his = [mpmath.nint(v / q) * q for v in values]
    return [near(h) for h in his], [near(v - h) for v, h in zip(values, his)]


def tables():
    v32 = [-mpmath.log(1 + mpmath.mpf(j) / 32) for j in range(32)]
    v64 = [-mpmath.log(1 + mpmath.mpf(j) / 16) for j in range(16)]
    hi32, lo32 = split(v32, 13, genlib.nearest_float)
    hi64, lo64 = split(v64, 40, nearest_double)
    one32 = [genlib.nearest_float(v) for v in v32]
    one64 = [nearest_double(v) for v in v64]
    for h, v in zip(hi32, v32):
        assert genlib.nearest_float(mpmath.mpf(h)) == h
    fb, db = genlib.float_bits, genlib.double_bits
    assert [fb(hi32[1]), fb(lo32[1])] == [0xbcfc0000, 0xb726c39e]
    assert [fb(hi32[16]), fb(lo32[16])] == [0xbecfa000, 0x385c1340]
    assert [fb(hi32[31]), fb(lo32[31])] == [0xbf2d6800, 0xb800986b]
    assert fb(one32[1]) == 0xbcfc14d8 and fb(one32[31]) == 0xbf2d6a02
    assert [db(hi64[1]), db(lo64[1])] == [0xbfaf0a30c0120000, 0x3d53ab33d066d1d2]
    assert [db(hi64[8]), db(lo64[8])] == [0xbfd9f323ecbf8000, 0xbd584bf2b68d766f]
    assert [db(hi64[15]), db(lo64[15])] == [0xbfe52a2d265bc000, 0xbd46abb9df22bc57]
    assert db(one64[1]) == 0xbfaf0a30c01162a6 and db(one64[15]) == 0xbfe52a2d265bc5ab
    return hi32, lo32, one32, hi64, lo64, one64


def generate():
    hi32, lo32, one32, hi64, lo64, one64 = tables()
    F = lambda v: f"F({genlib.hex32(genlib.float_bits(v))})"  # noqa: E731
    D = lambda v: f"D({genlib.hex64(genlib.double_bits(v))})"  # noqa: E731
    text = genlib.header(__file__, "-ln(1 + j/32) and -ln(1 + j/16), split or rounded once.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += "const AsinhLogTable32 asinhLogTable_32f = {\n  {\n"
    text += genlib.rows(hi32, 4, F, "    ") + "  },\n  {\n" + genlib.rows(lo32, 4, F, "    ") + "  }};\n"
    text += "const float asinhLogTable_32f_A11[32] = {\n" + genlib.rows(one32, 4, F) + "};\n"
    text += "const AsinhLogTable64 asinhLogTable_64f = {\n  {\n"
    text += genlib.rows(hi64, 2, D, "    ") + "  },\n  {\n" + genlib.rows(lo64, 2, D, "    ") + "  }};\n"
    text += "const double asinhLogTable_64f_A26[16] = {\n" + genlib.rows(one64, 2, D) + "};\n"
    text += "// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
