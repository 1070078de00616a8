"""Tables of the real tangent kernels (src/trig/tan_32f_tables.inc, src/trig/tan_64f_tables.inc).

tanTable32_32f   hi[j] = tan(j pi/32) to the nearest float, lo[j] = tan(j pi/32) - hi[j] to the
                 nearest float, j = 0..31 (for j > 16 the value of the period below, negative).
tanTable16_64f   the same for tan(j pi/16) in double, j = 0..15.

Two entries of each table leave the rule on purpose:
- j = 0: hi = lo = -0, so that T + p is p exactly, a negative zero included;
- the pole (j pi/32 = pi/2, j pi/16 = pi/2): hi is the most negative finite value and lo the
  power of two that brings hi + lo to -2^128 (-2^1024), just beyond the format's range. The
  addition formula (T + p)/(1 - T p) then stays finite and comes out as -1/p, the tangent of
  pi/2 + r.
Entries at multiples of pi/4 are exact: hi = +-1, lo = +0.

The constants of the kernels' reductions are checked here too: the pieces of pi/32 and pi/16,
the pieces of pi/128 and pi/256 of the large-argument regrouping, and the fast-path factors.
Values come from 600-bit mpmath, rounded once.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 600
OUT32 = "src/trig/tan_32f_tables.inc"
OUT64 = "src/trig/tan_64f_tables.inc"
fbits = genlib.float_bits
dbits = genlib.double_bits


def trunc_float(v, n=24):
    """v truncated toward zero to n significant bits (a float value)."""
    m, e = mpmath.frexp(v)
    s = 1 if m > 0 else -1
    return float(mpmath.ldexp(s * mpmath.floor(abs(m) * 2 ** n), e - n))


def nearest_double(v):
    return float(mpmath.mpf(v))  # mpmath rounds once, to nearest


def table(count, nearest, most_negative, pole_low):
    """hi, lo as bit images, count entries of tan(j pi/count) with the two departures."""
    hi, lo = [], []
    pole = count // 2
    for j in range(count):
        if j == 0:
            hi.append(-0.0)
            lo.append(-0.0)
            continue
        if j == pole:
            hi.append(most_negative)
            lo.append(pole_low)
            continue
        if 4 * j % count == 0:  # j pi/count = pi/4 or 3 pi/4: exactly +-1
            hi.append(1.0 if j < pole else -1.0)
            lo.append(0.0)
            continue
        t = mpmath.tan(j * mpmath.pi / count)
        h = nearest(t)
        hi.append(h)
        lo.append(nearest(t - h))
    return hi, lo


def tables32():
    hi, lo = table(32, genlib.nearest_float, -3.4028234663852886e+38, -2.0 ** 104)
    H = [fbits(v) for v in hi]
    L = [fbits(v) for v in lo]
    assert H[0] == 0x80000000 and L[0] == 0x80000000
    assert H[16] == 0xff7fffff and L[16] == 0xf3800000
    assert H[8] == 0x3f800000 and L[8] == 0 and L[24] == 0
    assert H[1:16] == [0x3dc9b5dc, 0x3e4bafaf, 0x3e9b5042, 0x3ed413cd, 0x3f08d5b9, 0x3f2b0dc1,
                       0x3f521801, 0x3f800000, 0x3f9bf7ec, 0x3fbf90c7, 0x3fef789e, 0x401a827a,
                       0x4052facf, 0x40a0dff7, 0x41227363]
    assert L[1:16] == [0x3145b2da, 0x2f2a62b0, 0xb22a39c2, 0xb1c0621a, 0xb25ef963, 0x32ab7f99,
                       0x32ae4285, 0x00000000, 0x33587608, 0x32169d18, 0xb30c3ec0, 0xb3cc0622,
                       0x3390600e, 0x331091dc, 0xb454a046]
    for j in range(1, 16):
        assert H[32 - j] == H[j] ^ 0x80000000
        assert L[32 - j] == L[j] ^ 0x80000000 or L[j] == 0
    return H, L


def tables64():
    hi, lo = table(16, nearest_double, -1.7976931348623157e+308, -2.0 ** 971)
    H = [dbits(v) for v in hi]
    L = [dbits(v) for v in lo]
    assert H[0] == 0x8000000000000000 and L[0] == 0x8000000000000000
    assert H[8] == 0xffefffffffffffff and L[8] == 0xfca0000000000000
    assert H[1:8] == [0x3fc975f5e0553158, 0x3fda827999fcef32, 0x3fe561b82ab7f990,
                      0x3ff0000000000000, 0x3ff7f218e25a7461, 0x4003504f333f9de6,
                      0x40141bfee2424771]
    assert L[1:8] == [0x3c2ef5d367441946, 0x3c708b2fb1366ea9, 0x3c87a8c52172b675, 0,
                      0x3c9419fa6954928f, 0x3ca21165f626cdd5, 0x3c810706fed37f0e]
    assert L[12] == 0
    return H, L


def check_constants():
    """The reduction constants that the kernels write as bit patterns."""
    pi = mpmath.pi
    # 32f: pi/32 = P1 + P2 + P3 (P1, P2 truncated to 24 bits) = P1 + P2' + P3' (P2' 11 bits)
    p1 = trunc_float(pi / 32)
    p2 = trunc_float(pi / 32 - p1)
    p3 = genlib.nearest_float(pi / 32 - p1 - p2)
    assert [fbits(v) for v in (p1, p2, p3)] == [0x3dc90fda, 0x31a22168, 0x25c234c5]
    p2c = trunc_float(pi / 32 - p1, 11)
    p3c = genlib.nearest_float(pi / 32 - p1 - p2c)
    assert [fbits(v) for v in (p2c, p3c)] == [0x31a22000, 0x2a34611a]
    assert fbits(genlib.nearest_float(32 / pi)) == 0x4122f983
    h1 = genlib.nearest_float(pi / 128)
    assert [fbits(h1), fbits(genlib.nearest_float(pi / 128 - h1))] == [0x3cc90fdb, 0xb03bbd2e]
    # 64f: pi/16 = P1 + P2 + P3 (P1 nearest, P2 truncated to 53 bits)
    q1 = nearest_double(pi / 16)
    q2 = trunc_float(pi / 16 - q1, 53)
    q3 = nearest_double(pi / 16 - q1 - q2)
    assert [dbits(v) for v in (q1, q2, q3)] == [0x3fc921fb54442d18, 0x3c61a62633145c06,
                                                0x391c1cd129024e09]
    assert dbits(nearest_double(16 / pi)) == 0x40145f306dc9c883
    g1 = nearest_double(pi / 256)
    assert [dbits(g1), dbits(nearest_double(pi / 256 - g1))] == [0x3f8921fb54442d18,
                                                                  0x3c21a62633145c07]


def generate():
    check_constants()
    H32, L32 = tables32()
    H64, L64 = tables64()
    t32 = genlib.header(__file__, "tan(j pi/32) in float, head and tail, j = 0..31.")
    t32 += "// F builds a float from its bit image.\n// clang-format off\n"
    t32 += "alignas(64) const TanTable32 tanTable32_32f = {\n  {\n"
    t32 += genlib.rows([f"F({genlib.hex32(v)})" for v in H32], 8, str, "    ")
    t32 += "  },\n  {\n"
    t32 += genlib.rows([f"F({genlib.hex32(v)})" for v in L32], 8, str, "    ")
    t32 += "  },\n};\n// clang-format on\n"
    t64 = genlib.header(__file__, "tan(j pi/16) in double, head and tail, j = 0..15.")
    t64 += "// D builds a double from its bit image.\n// clang-format off\n"
    t64 += "alignas(64) const TanTable16 tanTable16_64f = {\n  {\n"
    t64 += genlib.rows([f"D({genlib.hex64(v)})" for v in H64], 4, str, "    ")
    t64 += "  },\n  {\n"
    t64 += genlib.rows([f"D({genlib.hex64(v)})" for v in L64], 4, str, "    ")
    t64 += "  },\n};\n// clang-format on\n"
    return {OUT32: t32, OUT64: t64}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
