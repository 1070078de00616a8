"""Table of Expm1 (src/explog/expm1_tables.inc).

exp2Table16_32f  hi[j] = 2^(j/16) to the nearest float, lo[j] = (2^(j/16) - hi[j]) / hi[j] to the
                 nearest float (a relative low part), j = 0..15. The 32f A21 and A11 kernels of
                 Pow read the same table.

The values are computed with 256-bit mpmath and rounded once; the known rows are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/explog/expm1_tables.inc"


def table():
    t = []
    for j in range(16):
        v = mpmath.mpf(2) ** (mpmath.mpf(j) / 16)
        hi = genlib.nearest_float(v)
        t.append((genlib.float_bits(hi), genlib.float_bits(genlib.nearest_float((v - hi) / hi))))
    assert t[0] == (0x3f800000, 0) and t[1] == (0x3f85aac3, 0x3346cb6a)
    assert t[8] == (0x3fb504f3, 0x329302ae) and t[15] == (0x3ff5257d, 0x31b0a147)
    return t


def generate():
    t = table()
    F = lambda v: f"F({genlib.hex32(v)})"  # noqa: E731
    text = genlib.header(__file__, "2^(j/16) split into a nearest head and a relative tail.")
    text += "// F builds a float from its bit image.\n// clang-format off\n"
    text += "alignas(64) const Exp2Table16_32f exp2Table16_32f = {\n"
    text += "  {  // hi\n" + genlib.rows([h for h, _ in t], 8, F) + "  },\n"
    text += "  {  // lo\n" + genlib.rows([l for _, l in t], 8, F) + "  },\n};\n"
    text += "// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
