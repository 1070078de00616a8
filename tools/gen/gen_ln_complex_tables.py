"""Tables of the complex natural logarithm (src/explog/ln_complex_tables.inc).

lnTripleTable65     rows {Thi, Tlo, r}, j = 0..64: r = round(16384 / (64 + j)) / 256, the reciprocal
                    of 1 + j/64 to the nearest multiple of 1/256 (no ties occur); Thi = -ln r rounded
                    down to a multiple of 2^-14 (so Thi + (mh r - 1) is exact in single precision);
                    Tlo = -ln r - Thi to the nearest float.
atanNodeTable5_64f  rows {c, hi, lo, mask} of the 64fc angle: hi = atan c to the nearest double,
                    lo = atan c - hi to the nearest double; row 0 holds pi/2 for the interval near
                    the imaginary axis (its zero mask selects num = -a, den = b), rows 1..4 the
                    nodes 1.5, 1, 0.5 and 0 (mask all ones: num = b - c a, den = a + c b).
"""
import os
import struct
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/explog/ln_complex_tables.inc"


def fbits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def dbits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def triple_table():
    rows = []
    for j in range(65):
        q = mpmath.mpf(16384) / (64 + j)
        assert q != mpmath.floor(q) + mpmath.mpf(1) / 2
        r = mpmath.nint(q) / 256
        t = -mpmath.log(r)
        thi = mpmath.floor(t * 2 ** 14) / 2 ** 14
        tlo = genlib.nearest_float(t - thi)
        assert float(thi) == thi and float(r) == r
        rows.append((fbits(float(thi)), fbits(tlo), fbits(float(r))))
    assert rows[0] == (0, 0, 0x3f800000)
    assert rows[1] == (0x3c810000, 0x35acb127, 0x3f7c0000)
    assert rows[32] == (0x3ece9800, 0x372fa858, 0x3f2b0000)
    assert rows[64] == (0x3f317000, 0x3805fdf4, 0x3f000000)
    return rows


def node_table():
    ones = 0xffffffffffffffff
    rows = []
    for c, v, mask in ((1.0, mpmath.pi / 2, 0), (1.5, mpmath.atan(1.5), ones), (1.0, mpmath.pi / 4, ones),
                       (0.5, mpmath.atan(0.5), ones), (0.0, mpmath.mpf(0), ones)):
        hi = float(v)
        lo = float(v - hi)
        rows.append((dbits(c), dbits(hi), dbits(lo), mask))
    assert rows[0][1:3] == (0x3ff921fb54442d18, 0x3c91a62633145c07)
    assert rows[1][1:3] == (0x3fef730bd281f69b, 0x3c7007887af0cbbd)
    assert rows[2][1:3] == (0x3fe921fb54442d18, 0x3c81a62633145c07)
    assert rows[3][1:3] == (0x3fddac670561bb4f, 0x3c7a2b7f222f65e2)
    assert rows[4] == (0, 0, 0, ones)
    return rows


def generate():
    F = lambda v: f"F({genlib.hex32(v)})"  # noqa: E731
    D = lambda v: f"D({genlib.hex64(v)})"  # noqa: E731
    text = genlib.header(__file__, "-ln of short reciprocals split for exact sums; arc tangent nodes.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += "// Rows {Thi, Tlo, r}, 12 bytes a row.\nalignas(64) const float lnTripleTable65[65][3] = {\n"
    text += "".join(f"    {{{F(a)}, {F(b)}, {F(c)}}},\n" for a, b, c in triple_table())
    text += "};\n\n// Rows {c, hi, lo, mask}, 32 bytes a row.\nalignas(64) const double atanNodeTable5_64f[5][4] = {\n"
    text += "".join(f"    {{{D(a)}, {D(b)}, {D(c)}, {D(d)}}},\n" for a, b, c, d in node_table())
    text += "};\n// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
