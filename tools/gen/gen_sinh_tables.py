"""Tables of the hyperbolic sine and cosine (src/hyperbolic/sinh_tables.inc).

sinhCoshSplit32_32f  columns for j = 0..31: uHi = RN(2^(j/32)/2), uLo = RN(2^(j/32)/2 - uHi),
                     vHi = RN(2^(-j/32)/2), vLo = RN(2^(-j/32)/2 - vHi), in singles.
sinhCoshSplit16_64f  the same for 2^(+-j/16)/2 in doubles, j = 0..15.
sinhPairTable128     rows {RN(sinh(j ln2/128)), RN(2^(-j/128)/2)}, j = 0..127, interleaved.
sinhCoshExpTable     rows {hi, lo}: hi = RN(2^(i/64)), lo = RN(2^(i/64) - hi), i = 0..64, interleaved.

The values are computed with 256-bit mpmath and rounded once; the known rows are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/hyperbolic/sinh_tables.inc"


def split32(v):
    hi = genlib.nearest_float(v)
    lo = genlib.nearest_float(v - hi) if v != hi else 0.0
    return genlib.float_bits(hi), genlib.float_bits(lo)


def split64(v):
    hi = float(v)  # mpmath -> float rounds to nearest
    return genlib.double_bits(hi), genlib.double_bits(float(v - hi))


def half_pow2(j, n, sign):
    return mpmath.mpf(2) ** (sign * mpmath.mpf(j) / n) / 2


def tables():
    s32 = [split32(half_pow2(j, 32, 1)) + split32(half_pow2(j, 32, -1)) for j in range(32)]
    s16 = [split64(half_pow2(j, 16, 1)) + split64(half_pow2(j, 16, -1)) for j in range(16)]
    ln2 = mpmath.log(2)
    pair = [(genlib.double_bits(float(mpmath.sinh(j * ln2 / 128))),
             genlib.double_bits(float(half_pow2(j, 128, -1)))) for j in range(128)]
    e64 = [split64(mpmath.mpf(2) ** (mpmath.mpf(i) / 64)) for i in range(65)]
    assert s32[0] == (0x3f000000, 0, 0x3f000000, 0)
    assert s32[1] == (0x3f02cd87, 0xb2cea7a9, 0x3efa83b3, 0xb1923758)
    assert s32[16] == (0x3f3504f3, 0x324fe77a, 0x3eb504f3, 0x31cfe77a)
    assert s32[31] == (0x3f7a83b3, 0xb2123758, 0x3e82cd87, 0xb24ea7a9)
    assert s16[0] == (0x3fe0000000000000, 0, 0x3fe0000000000000, 0)
    assert s16[1] == (0x3fe0b5586cf9890f, 0x3c88a62e4adc610b, 0x3fdea4afa2a490da, 0xbc7e9c23179c2893)
    assert s16[8] == (0x3fe6a09e667f3bcd, 0xbc8bdd3413b26456, 0x3fd6a09e667f3bcd, 0xbc7bdd3413b26456)
    assert s16[15] == (0x3feea4afa2a490da, 0xbc8e9c23179c2893, 0x3fd0b5586cf9890f, 0x3c78a62e4adc610b)
    assert pair[0] == (0, 0x3fe0000000000000)
    assert pair[1] == (0x3f762e4a19bd1e74, 0x3fdfd3c22b8f71f1)
    assert pair[127] == (0x3fe7c8a35691d856, 0x3fd0163da9fb3335)
    assert e64[0] == (0x3ff0000000000000, 0) and e64[64] == (0x4000000000000000, 0)
    assert e64[1] == (0x3ff02c9a3e778061, 0xbc719083535b085d)
    assert e64[32] == (0x3ff6a09e667f3bcd, 0xbc9bdd3413b26456)
    return s32, s16, pair, e64


def generate():
    s32, s16, pair, e64 = tables()
    F = lambda v: f"F({genlib.hex32(v)})"  # noqa: E731
    D = lambda v: f"D({genlib.hex64(v)})"  # noqa: E731
    text = genlib.header(__file__, "half powers of two split into heads and tails.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += "alignas(64) const SinhCoshSplit32_32f sinhCoshSplit32_32f = {\n"
    for col in range(4):
        text += "  {\n" + genlib.rows([r[col] for r in s32], 8, F) + "  },\n"
    text += "};\n\n"
    text += "alignas(64) const SinhCoshSplit16_64f sinhCoshSplit16_64f = {\n"
    for col in range(4):
        text += "  {\n" + genlib.rows([r[col] for r in s16], 4, D) + "  },\n"
    text += "};\n\n"
    text += "// Row j at 2j (sinh(j ln2/128)) and 2j + 1 (2^(-j/128)/2).\n"
    text += "alignas(64) const double sinhPairTable128[256] = {\n"
    text += genlib.rows([v for row in pair for v in row], 4, D)
    text += "};\n\n"
    text += "// Row i at 2i (hi) and 2i + 1 (lo).\n"
    text += "alignas(64) const double sinhCoshExpTable[130] = {\n"
    text += genlib.rows([v for row in e64 for v in row], 4, D)
    text += "};\n// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
