"""Tables of the real Powx kernels (src/power/powx_tables.inc, src/power/powx_64f_tables.inc).

  powxLnTable513          entry k for the integer reciprocal r = 512 + k: the nearest double to
                          -ln(r/1024) for r > 724 and to -ln(r/512) for r <= 724 (entry 0 is -0.0,
                          entry 512 is +0.0).
  powxExp2Table2048_32f   entry j = 2^(j/2048) * (1 - 7.16051951e-9) rounded to double: the factor
                          below 1 balances the linear step of the exponential over each 1/2048 cell.
  powxExp2Table2048_64f   the same but for entry 0, exactly 1.0, so that a zero product gives 1.
  powxLog2RcpTable1025    entry j = Lc / (1 + j/1024) rounded to nearest with 23 significant bits,
                          Lc = 0x3ff7154740000000 (log2 e cut to 23 significant bits).
  powxLog2Table1025       rows {hi, lo}: hi + lo = log2(Lc / rcp[j]), less 1 for j >= 512; hi that
                          value truncated toward zero to 21 significant bits, lo the nearest double
                          to the rest.
"""
from fractions import Fraction
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 300
OUT = "src/power/powx_tables.inc"
OUT64 = "src/power/powx_64f_tables.inc"
LC_BITS = 0x3ff7154740000000


def db(v):
    return genlib.hex64(genlib.double_bits(v))


def ln_table():
    out = []
    for k in range(513):
        r = 512 + k
        v = -mpmath.log(mpmath.mpf(r) / (1024 if r > 724 else 512))
        out.append(float(v))
    out[0] = -0.0
    return out


def exp2_table():
    f = 1 - mpmath.mpf("7.16051951e-9")
    return [float(mpmath.power(2, mpmath.mpf(j) / 2048) * f) for j in range(2048)]


def from_bits(b):
    import struct
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def round_sig(q, bits, toward_zero=False):
    """The exact rational q rounded to `bits` significant bits (nearest, ties to even; or toward
    zero), as an exact Fraction."""
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = 0
    while a >= 2:
        a /= 2
        e += 1
    while a < 1:
        a *= 2
        e -= 1
    scaled = a * 2 ** (bits - 1)
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if not toward_zero and (rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1)):
        n += 1
    return sign * Fraction(n) * Fraction(2) ** (e - bits + 1)


def log2_tables():
    lc = Fraction(from_bits(LC_BITS))
    rcp = [round_sig(lc / (1 + Fraction(j, 1024)), 23) for j in range(1025)]
    pairs = []
    for j, r in enumerate(rcp):
        v = mpmath.log(mpmath.mpf(lc.numerator) / lc.denominator * r.denominator / r.numerator, 2)
        if j >= 512:
            v -= 1
        if j in (0, 1024):
            pairs.append((0.0, 0.0))
            continue
        # Truncate toward zero to 21 significant bits: the value lies far from the cut.
        m, e = mpmath.frexp(v)
        hi = float(mpmath.ldexp(mpmath.floor(abs(m) * 2 ** 21), e - 21)) * (1 if v > 0 else -1)
        pairs.append((hi, float(v - hi)))
    return [float(r) for r in rcp], pairs


def generate():
    ln = ln_table()
    assert db(ln[0]) == "0x8000000000000000" and db(ln[512]) == "0x0000000000000000"
    assert ln[212] == -0.34646676734620857 and ln[213] == 0.3453001507447783
    e2 = exp2_table()
    assert db(e2[0]) == "0x3feffffffc27dd9e" and db(e2[1]) == "0x3ff00162f1a4047d"
    assert db(e2[2047]) == "0x3ffffd3a52872e44"
    text = genlib.header(__file__, "logarithm and 2^(j/2048) tables from their defining rules")
    text += "// The includer defines D(bits) as the double with those bits.\n"
    text += "// clang-format off\n"
    text += "alignas(64) const double powxLnTable513[513] = {\n"
    text += genlib.rows([f"D({db(v)})" for v in ln], 4, str, "  ") + "};\n"
    text += "alignas(64) const double powxExp2Table2048_32f[2048] = {\n"
    text += genlib.rows([f"D({db(v)})" for v in e2], 4, str, "  ") + "};\n"
    text += "// clang-format on\n"
    rcp, pairs = log2_tables()
    assert db(rcp[0]) == hex(LC_BITS) and db(rcp[1]) == "0x3ff70f8340000000"
    assert db(rcp[512]) == "0x3feec709c0000000" and db(rcp[1024]) == "0x3fe7154740000000"
    assert pairs[1] == (0.0014083096757531166, 8.995622848800516e-10)
    assert db(pairs[512][0]) == "0xbfda8ff900000000" and pairs[512][1] == -1.6531354679441252e-07
    e64 = [1.0] + e2[1:]
    t64 = genlib.header(__file__, "base-2 logarithm and 2^(j/2048) tables from their defining rules")
    t64 += "// The includer defines D(bits) as the double with those bits.\n"
    t64 += "// clang-format off\n"
    t64 += "alignas(64) const double powxLog2RcpTable1025[1025] = {\n"
    t64 += genlib.rows([f"D({db(v)})" for v in rcp], 4, str, "  ") + "};\n"
    t64 += "// {hi, lo} per row.\n"
    t64 += "alignas(64) const double powxLog2Table1025[1025][2] = {\n"
    t64 += genlib.rows([f"{{D({db(h)}), D({db(l)})}}" for h, l in pairs], 2, str, "  ") + "};\n"
    t64 += "alignas(64) const double powxExp2Table2048_64f[2048] = {\n"
    t64 += genlib.rows([f"D({db(v)})" for v in e64], 4, str, "  ") + "};\n"
    t64 += "// clang-format on\n"
    return {OUT: text, OUT64: t64}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
