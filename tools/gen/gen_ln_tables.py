"""Tables of the real natural logarithm (src/explog/ln_tables.inc).

lnIntervalTable16_32f_A21 / _A11  fitted coefficients, one entry per mantissa interval i: i = 0..7
                 is [1 + i/16, 1 + (i+1)/16), i = 8..15 is [0.75 + (i-8)/32, 0.75 + (i-7)/32); a
                 cubic (A21) or quadratic (A11) in d = m - 1 approximating ln(m)/d. They were fitted
                 once and are data here; the generator checks that they still approximate ln(m)/d
                 on their intervals to the accuracy their kernels need.
lnIntervalRows16_32f_A21 / _A11  the same coefficients again, one row per interval ({p3, p2, p1,
                 p0}; {q2, q1, q0, 0}), for the backends that read whole rows.
lnRcpTable32_32f      {hi, lo} of t_j = -ln(1 + j/32), hi on a 2^-15 grid (15 significant bits at
                      most, so hi - E * ln2hi is exact), lo = t_j - hi to the nearest float.
lnRcpHalfTable32_32f  the same split of t_j = ln 2 - ln(1 + j/32).
lnRcpTable16_64f      T[k] = -ln q_k to double, q_k = 1 + k/16 (k < 8), (1 + k/16)/2 (k >= 8).
lnRcpTable16HiLo_64f  T[k] split: hi on a 2^-40 grid, lo the rest to double.
lnSplitTable65        rows {a, b, c}: a = round(2^11/(1 + j/64))/2^11, b a multiple of 2^-42
                      within 2^-38 of -ln a, c = -ln a - b to double, j = 0..64. b is -ln a rounded
                      to the 2^-42 grid, except in the rows whose heads have fixed known bit images
                      (SPLIT_HEADS, not the nearest grid point): those heads meet the same rule
                      (checked), and c is computed from them like every other row.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402
from loglib import arrays32, check_fit, on_grid, rcp16, split32  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/explog/ln_tables.inc"

# Fitted coefficients (bit images), rows i = 0..15: p3, p2, p1, p0.
CUBIC = [
    (0xbe6831ef, 0x3eaa36bb, 0xbefffe93, 0x3f800000),
    (0xbe40408e, 0x3ea68b39, 0xbeffc28b, 0x3f7fff55),
    (0xbe20ce25, 0x3ea0b403, 0xbeff0773, 0x3f7ffb64),
    (0xbe07bb45, 0x3e99b179, 0xbefdb76b, 0x3f7ff0db),
    (0xbde70571, 0x3e922487, 0xbefbd4fb, 0x3f7fdcbc),
    (0xbdc611f1, 0x3e8a71e0, 0xbef96e20, 0x3f7fbcb5),
    (0xbdaaf886, 0x3e82d7c6, 0xbef69561, 0x3f7f8f2c),
    (0xbd947e78, 0x3e76f776, 0xbef35e29, 0x3f7f532c),
    (0xbf15ee8d, 0x3e4684fe, 0xbf060f28, 0x3f7fa089),
    (0xbf040bd7, 0x3e758f3d, 0xbf037ac6, 0x3f7fd0dc),
    (0xbee9b172, 0x3e8bea95, 0xbf01de22, 0x3f7feac4),
    (0xbecfb3f7, 0x3e982131, 0xbf00e8da, 0x3f7ff79d),
    (0xbeb95bab, 0x3ea088c4, 0xbf0061a0, 0x3f7ffd4c),
    (0xbea60c13, 0x3ea5fc8d, 0xbf001fa4, 0x3f7fff62),
    (0xbe9546fb, 0x3ea9260b, 0xbf0005f1, 0x3f7fffef),
    (0xbe86a5e0, 0x3eaa88fa, 0xbf00001b, 0x3f800000),
]
# Rows i = 0..15: q2, q1, q0.
QUADRATIC = [
    (0x3e9f5a07, 0xbeffbd9f, 0x3f800000),
    (0x3e8b868e, 0xbefd4c8b, 0x3f7ff60f),
    (0x3e760e62, 0xbef93411, 0x3f7fd55a),
    (0x3e5a55a8, 0xbef4074e, 0x3f7f9762),
    (0x3e42d74f, 0xbeee2c74, 0x3f7f39e1),
    (0x3e2ec63a, 0xbee7eaf9, 0x3f7ebcf6),
    (0x3e1d832d, 0xbee17501, 0x3f7e221c),
    (0x3e0e9119, 0xbedaedbb, 0x3f7d6b86),
    (0x3f1b0f68, 0xbedabf99, 0x3f80c697),
    (0x3f0ddd15, 0xbee64fd3, 0x3f80757f),
    (0x3f0236cb, 0xbeef101a, 0x3f8040e0),
    (0x3eefc41f, 0xbef5881b, 0x3f802072),
    (0x3edd5d70, 0xbefa2464, 0x3f800df1),
    (0x3ecce9a0, 0xbefd3c5f, 0x3f80049c),
    (0x3ebe25fa, 0xbeff16ca, 0x3f8000df),
    (0x3eb0da76, 0xbeffed39, 0x3f800000),
]


# Heads of lnSplitTable65 with fixed known bit images, j -> b.
SPLIT_HEADS = {1: 0x3f90205658a00000, 32: 0x3fd9f7240cc0e000}


def tables():
    check_fit(CUBIC, mpmath.mpf(2) ** -19, mpmath.log)
    check_fit(QUADRATIC, mpmath.mpf(2) ** -13, mpmath.log)
    grid = mpmath.mpf(2) ** -15  # the heads of the float splits
    ln2 = mpmath.log(2)
    rcp = [split32(-mpmath.log(1 + mpmath.mpf(j) / 32), grid) for j in range(32)]
    half = [split32(ln2 - mpmath.log(1 + mpmath.mpf(j) / 32), grid) for j in range(32)]
    d16, hilo = rcp16(mpmath.log)
    split = []
    for j in range(65):
        a = mpmath.nint(2048 / (1 + mpmath.mpf(j) / 64)) / 2048
        v = -mpmath.log(a)
        b = on_grid(v, mpmath.mpf(2) ** -42)
        if j in SPLIT_HEADS:
            import struct
            b = mpmath.mpf(struct.unpack("<d", struct.pack("<Q", SPLIT_HEADS[j]))[0])
            assert b == on_grid(b, mpmath.mpf(2) ** -42) and abs(b - v) <= mpmath.mpf(2) ** -38
        assert float(b) == b  # b is a double exactly
        split.append(tuple(genlib.double_bits(float(t)) for t in (a, b, v - b)))
    # Known rows.
    assert rcp[0] == (0, 0) and rcp[1] == (0xbcfc0000, 0xb726c39e)
    assert rcp[16] == (0xbecf9800, 0xb70fb2fe) and rcp[31] == (0xbf2d6a00, 0xb4186b3e)
    assert half[0] == (0x3f317200, 0x35bfbe8e) and half[1] == (0x3f299200, 0xb70ecbcc)
    assert half[16] == (0x3e934c00, 0xb6ef7659) and half[31] == (0x3c810000, 0x35acb127)
    assert d16[0] == 0 and d16[1] == 0xbfaf0a30c01162a6 and d16[7] == 0xbfd739d7f6bbd007
    assert d16[8] == 0x3fd269621134db92 and d16[15] == 0x3fa0415d89e74444
    assert hilo[0] == (0, 0) and hilo[1] == (0xbfaf0a30c0120000, 0x3d53ab33d066d1d2)
    assert hilo[8] == (0x3fd269621134c000, 0x3d5b92783beb7677)
    assert hilo[15] == (0x3fa0415d89e80000, 0xbd577771fd187145)
    assert split[0] == (0x3ff0000000000000, 0, 0)
    assert split[64] == (0x3fe0000000000000, 0x3fe62e42fefa3800, 0x3d2ef35793c76730)
    assert split[1] == (0x3fef800000000000, 0x3f90205658a00000, 0xbd894f716c1b8bdf)
    assert split[32] == (0x3fe5540000000000, 0x3fd9f7240cc0e000, 0x3d4b6291b174879d)
    return rcp, half, d16, hilo, split


def generate():
    rcp, half, d16, hilo, split = tables()
    D = lambda v: f"D({genlib.hex64(v)})"  # noqa: E731

    text = genlib.header(__file__, "fitted interval coefficients and -ln tables split for exact sums.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += arrays32("lnIntervalTable16_32f_A21", "LnCubicTable16_32f", CUBIC, ["p3", "p2", "p1", "p0"])
    for name, coefs in (("A21", CUBIC), ("A11", [row + (0,) for row in QUADRATIC])):
        text += f"alignas(64) const float lnIntervalRows16_32f_{name}[16][4] = {{\n"
        text += "".join(f"    {{{', '.join(f'F({genlib.hex32(v)})' for v in row)}}},\n" for row in coefs)
        text += "};\n\n"
    text += arrays32("lnIntervalTable16_32f_A11", "LnQuadTable16_32f", QUADRATIC, ["q2", "q1", "q0"])
    text += arrays32("lnRcpTable32_32f", "LnSplitTable32_32f", rcp, ["hi", "lo"])
    text += arrays32("lnRcpHalfTable32_32f", "LnSplitTable32_32f", half, ["hi", "lo"])
    text += "alignas(64) const double lnRcpTable16_64f[16] = {\n" + genlib.rows(d16, 4, D) + "};\n\n"
    text += "alignas(64) const LnSplitTable16_64f lnRcpTable16HiLo_64f = {\n"
    text += "  {  // hi\n" + genlib.rows([h for h, _ in hilo], 4, D) + "  },\n"
    text += "  {  // lo\n" + genlib.rows([l for _, l in hilo], 4, D) + "  },\n};\n\n"
    text += "// Rows {a, b, c}.\nconst double lnSplitTable65[65][3] = {\n"
    text += "".join(f"    {{{D(a)}, {D(b)}, {D(c)}}},\n" for a, b, c in split)
    text += "};\n// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
