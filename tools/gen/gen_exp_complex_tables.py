"""Tables of the complex exponential (src/explog/exp_complex_tables.inc).

exp2Table128_32f    rows {hi, lo}, j = 0..127: hi = 2^(j/128) to the nearest float,
                    lo = 2^(j/128) - hi to the nearest float (an absolute low part).
exp2Table1024_64f   T[j] = 2^(j/1024) T[0] to the nearest double, T[0] = 0x3fc5555556e68764
                    (about 1/6: the polynomial of the 32fc A24 kernel supplies the factor 6).
sinCosPi32Signed    the rows of sinCosPi32Table_64f with the zero entries signed so that a zero
                    imaginary part keeps its sign through the table step of the 64fc kernel:
                    row 0 sinHigh, sinLow, row 16 sinLow, row 32 sinHigh, sinLow, row 48 sinLow
                    are -0.0 and row 48 cosOffset is +0.0.

Values come from mpmath and are rounded once; the known rows are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402
import gen_sincos_tables  # noqa: E402

OUT = "src/explog/exp_complex_tables.inc"
T0 = 0x3fc5555556e68764
NEG0 = 0x8000000000000000


def d_of(b):
    import struct
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def tables():
    mpmath.mp.prec = 256
    t128 = []
    for j in range(128):
        v = mpmath.mpf(2) ** (mpmath.mpf(j) / 128)
        hi = genlib.nearest_float(v)
        lo = genlib.nearest_float(v - hi) if v != hi else 0.0
        t128.append((genlib.float_bits(hi), genlib.float_bits(lo)))
    t0 = mpmath.mpf(d_of(T0))
    t1024 = [genlib.double_bits(float(mpmath.mpf(2) ** (mpmath.mpf(j) / 1024) * t0))
             for j in range(1024)]
    mpmath.mp.prec = 1500
    rows = [[genlib.double_bits(v) for v in gen_sincos_tables.pi32_row(i)] for i in range(64)]
    mpmath.mp.prec = 256
    # fields: 0 cosOffset, 1 sinHigh, 2 sinLow, 3 cosBase
    for i, f in ((0, 1), (0, 2), (16, 2), (32, 1), (32, 2), (48, 2)):
        assert rows[i][f] == 0, (i, f)
        rows[i][f] = NEG0
    assert rows[48][0] == NEG0
    rows[48][0] = 0
    assert t128[0] == (0x3f800000, 0) and t128[1] == (0x3f80b1ed, 0x331fb333)
    assert t128[64] == (0x3fb504f3, 0x32cfe77a) and t128[127] == (0x3ffe9e11, 0x3338f71f)
    assert t1024[0] == T0 and t1024[1] == 0x3fc55908096aae03
    assert t1024[512] == 0x3fce2b7de0365ab3 and t1024[1023] == 0x3fd551a348610137
    return t128, t1024, rows


def generate():
    t128, t1024, rows = tables()
    F = lambda v: f"F({genlib.hex32(v)})"  # noqa: E731
    D = lambda v: f"D({genlib.hex64(v)})"  # noqa: E731
    text = genlib.header(__file__, "2^(j/128) and 2^(j/1024)/6 from 256-bit mpmath, the signed "
                         "sine-cosine rows.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += "// Row j at 2j (hi) and 2j + 1 (lo).\n"
    text += "alignas(64) const float exp2Table128_32f[256] = {\n"
    text += genlib.rows([v for row in t128 for v in row], 8, F)
    text += "};\n\n"
    text += "alignas(64) const double exp2Table1024_64f[1024] = {\n"
    text += genlib.rows(t1024, 4, D)
    text += "};\n\n"
    text += "// {cosOffset, sinHigh, sinLow, cosBase} for i pi/32.\n"
    text += "alignas(64) const SinCosRow sinCosPi32Signed[64] = {\n"
    for r in rows:
        text += "    {" + ", ".join(D(v) for v in r) + "},\n"
    text += "};\n// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
