"""Tables of the real exponential (src/explog/exp_tables.inc).

exp2Table32_32f  hi[j] = 2^(j/32) to the nearest float, lo[j] = (2^(j/32) - hi[j]) / hi[j] to the
                 nearest float (a relative low part), j = 0..31.
exp2Table16_64f  the same for 2^(j/16) in doubles, j = 0..15.
expRelTable64    rows {hi, lo} for 2^(j/64) in doubles, interleaved, j = 0..63.

The values are computed with 256-bit mpmath and rounded once; the known rows are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/explog/exp_tables.inc"


def pair32(j, n):
    v = mpmath.mpf(2) ** (mpmath.mpf(j) / n)
    hi = genlib.nearest_float(v)
    return genlib.float_bits(hi), genlib.float_bits(genlib.nearest_float((v - hi) / hi))


def pair64(j, n):
    v = mpmath.mpf(2) ** (mpmath.mpf(j) / n)
    hi = float(v)  # mpmath -> float rounds to nearest
    return genlib.double_bits(hi), genlib.double_bits(float((v - hi) / hi))


def tables():
    t32 = [pair32(j, 32) for j in range(32)]
    t16 = [pair64(j, 16) for j in range(16)]
    t64 = [pair64(j, 64) for j in range(64)]
    assert t32[0] == (0x3f800000, 0) and t32[1] == (0x3f82cd87, 0xb34a3a0a)
    assert t32[16] == (0x3fb504f3, 0x329302ae) and t32[31] == (0x3ffa83b3, 0xb2156afc)
    assert t16[0] == (0x3ff0000000000000, 0) and t16[1] == (0x3ff0b5586cf9890f, 0x3c979aa65d837b6d)
    assert t16[8] == (0x3ff6a09e667f3bcd, 0xbc93b3efbf5e2228)
    assert t16[15] == (0x3ffea4afa2a490da, 0xbc8ff7128fd391f0)
    assert t64[0] == (0x3ff0000000000000, 0) and t64[1] == (0x3ff02c9a3e778061, 0xbc7160139cd8dc5d)
    assert t64[32] == (0x3ff6a09e667f3bcd, 0xbc93b3efbf5e2228)
    assert t64[63] == (0x3fffa7c1819e90d8, 0x3c77893b4d91cd9d)
    return t32, t16, t64


def generate():
    t32, t16, t64 = tables()
    F = lambda v: f"F({genlib.hex32(v)})"  # noqa: E731
    D = lambda v: f"D({genlib.hex64(v)})"  # noqa: E731
    text = genlib.header(__file__, "2^(j/n) split into a nearest head and a relative tail.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += "alignas(64) const Exp2Table32_32f exp2Table32_32f = {\n  {\n"
    text += genlib.rows([h for h, _ in t32], 8, F)
    text += "  },\n  {\n"
    text += genlib.rows([l for _, l in t32], 8, F)
    text += "  },\n};\n\n"
    text += "alignas(64) const Exp2Table16_64f exp2Table16_64f = {\n  {\n"
    text += genlib.rows([h for h, _ in t16], 4, D)
    text += "  },\n  {\n"
    text += genlib.rows([l for _, l in t16], 4, D)
    text += "  },\n};\n\n"
    text += "// Row j at 2j (hi) and 2j + 1 (lo).\n"
    text += "alignas(64) const double expRelTable64[128] = {\n"
    text += genlib.rows([v for row in t64 for v in row], 4, D)
    text += "};\n// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
