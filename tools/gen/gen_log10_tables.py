"""Tables of the real decimal logarithm (src/explog/log10_tables.inc).

log10IntervalTable16_32f_A21 / _A11  fitted coefficients, one entry per mantissa interval i (the
                 intervals of the natural logarithm's tables: i = 0..7 is [1 + i/16, 1 + (i+1)/16),
                 i = 8..15 is [0.75 + (i-8)/32, 0.75 + (i-7)/32)); a cubic (A21) or quadratic (A11)
                 in d = m - 1 approximating log10(m)/d. They were fitted once and are data here; the
                 generator checks that they still approximate log10(m)/d to the accuracy their
                 kernels need.
log10RcpHalfTable32_32f  {hi, lo} of t_j = log10 2 - log10(1 + j/32), hi on a 2^-14 grid (so that
                         hi + K * log10(2)hi is exact), lo = t_j - hi to the nearest float.
log10RcpTable16_64f      T[k] = -log10 q_k to double, q_k = 1 + k/16 (k < 8), (1 + k/16)/2 (k >= 8).
log10RcpTable16HiLo_64f  T[k] split: hi on a 2^-40 grid, lo the rest to double.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402
from loglib import arrays32, check_fit, rcp16, split32  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/explog/log10_tables.inc"

# Fitted coefficients (bit images), rows i = 0..15: p3, p2, p1, p0.
CUBIC = [
    (0xbdc9ae9b, 0x3e13d888, 0xbe5e5a9b, 0x3ede5bd8),
    (0xbda6fcf4, 0x3e10a87c, 0xbe5e2677, 0x3ede5b45),
    (0xbd8bac76, 0x3e0b95c3, 0xbe5d83f5, 0x3ede57d8),
    (0xbd6bca30, 0x3e057f0b, 0xbe5c6016, 0x3ede4eb1),
    (0xbd48a99b, 0x3dfde038, 0xbe5abd0b, 0x3ede3d37),
    (0xbd2c0a9f, 0x3df080d9, 0xbe58a6fd, 0x3ede2166),
    (0xbd1480db, 0x3de34c1e, 0xbe562e02, 0x3eddf9d9),
    (0xbd00faf2, 0x3dd68333, 0xbe5362f8, 0x3eddc5bb),
    (0xbe823aa9, 0x3dac6e8e, 0xbe68e27c, 0x3ede08ed),
    (0xbe656348, 0x3dd54a51, 0xbe646747, 0x3ede32e7),
    (0xbe4afbb9, 0x3df30f40, 0xbe619a73, 0x3ede4967),
    (0xbe346895, 0x3e04235d, 0xbe5ff05a, 0x3ede5490),
    (0xbe20ffff, 0x3e0b7033, 0xbe5f0570, 0x3ede597f),
    (0xbe103a0b, 0x3e102c90, 0xbe5e92d0, 0x3ede5b50),
    (0xbe01a91c, 0x3e12ebad, 0xbe5e662b, 0x3ede5bca),
    (0xbde9e84e, 0x3e141ff8, 0xbe5e5c08, 0x3ede5bd9),
]
# Rows i = 0..15: q2, q1, q0.
QUADRATIC = [
    (0x3e0a693e, 0xbe5e2231, 0x3ede5bbf),
    (0x3df2617c, 0xbe5c0341, 0x3ede5336),
    (0x3dd5b8c0, 0xbe58748f, 0x3ede36cd),
    (0x3dbda49d, 0xbe53f5e2, 0x3ede00fa),
    (0x3da93c9e, 0xbe4ee000, 0x3eddafc3),
    (0x3d97ce9a, 0xbe4970f9, 0x3edd4342),
    (0x3d88d044, 0xbe43d45a, 0x3edcbcc1),
    (0x3d77a9f4, 0xbe3e28b4, 0x3edc1e2a),
    (0x3e86aefe, 0xbe3e00a2, 0x3edfb4d5),
    (0x3e76713b, 0xbe480bda, 0x3edf27f6),
    (0x3e623477, 0xbe4fa5bc, 0x3edecc8d),
    (0x3e504218, 0xbe55441e, 0x3ede9436),
    (0x3e404673, 0xbe59454e, 0x3ede7410),
    (0x3e31fc1e, 0xbe5bf535, 0x3ede63db),
    (0x3e252927, 0xbe5d9148, 0x3ede5d5c),
    (0x3e199ce6, 0xbe5e4b8a, 0x3ede5bdc),
]


def tables():
    check_fit(CUBIC, mpmath.mpf(2) ** -19, mpmath.log10)
    check_fit(QUADRATIC, mpmath.mpf(2) ** -13, mpmath.log10)
    grid = mpmath.mpf(2) ** -14  # the heads of the float splits
    l2 = mpmath.log10(2)
    half = [split32(l2 - mpmath.log10(1 + mpmath.mpf(j) / 32), grid) for j in range(32)]
    d16, hilo = rcp16(mpmath.log10)
    # Known rows.
    assert half[0] == (0x3e9a2000, 0x369a84fc) and half[1] == (0x3e934800, 0x36f66150)
    assert half[16] == (0x3dffe000, 0xb47510e2) and half[31] == (0x3be00000, 0x366a02b9)
    assert d16[0] == 0 and d16[1] == 0xbf9af5f92b00e610 and d16[7] == 0xbfc42c7e7fe3fc02
    assert d16[8] == 0x3fbffbfc2bbc7803 and d16[15] == 0x3f8c3d0837784c41
    assert hilo[0] == (0, 0) and hilo[1] == (0xbf9af5f92b000000, 0xbd4cc1f4dbc14db5)
    assert hilo[8] == (0x3fbffbfc2bbc0000, 0x3d5e00dd60df12c3)
    assert hilo[15] == (0x3f8c3d0837780000, 0x3d2310272fe17537)
    return half, d16, hilo


def generate():
    half, d16, hilo = tables()
    D = lambda v: f"D({genlib.hex64(v)})"  # noqa: E731

    text = genlib.header(__file__, "fitted interval coefficients and -log10 tables split for exact sums.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += arrays32("log10IntervalTable16_32f_A21", "LnCubicTable16_32f", CUBIC, ["p3", "p2", "p1", "p0"])
    text += arrays32("log10IntervalTable16_32f_A11", "LnQuadTable16_32f", QUADRATIC, ["q2", "q1", "q0"])
    text += arrays32("log10RcpHalfTable32_32f", "LnSplitTable32_32f", half, ["hi", "lo"])
    text += "alignas(64) const double log10RcpTable16_64f[16] = {\n" + genlib.rows(d16, 4, D) + "};\n\n"
    text += "alignas(64) const LnSplitTable16_64f log10RcpTable16HiLo_64f = {\n"
    text += "  {  // hi\n" + genlib.rows([h for h, _ in hilo], 4, D) + "  },\n"
    text += "  {  // lo\n" + genlib.rows([l for _, l in hilo], 4, D) + "  },\n};\n"
    text += "// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
