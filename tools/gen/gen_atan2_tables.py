"""Table of the scalar atan2 (src/explog/atan2_tables.inc).

atanBinadeTable  114 entries {hi, lo}, stored interleaved: entry i = 2(e + 3) + b belongs to the
                 node c = 2^e (1.25 + 0.5 b), e = -3..53, b = 0 or 1; hi = atan(c) to the
                 nearest 26 significant bits (low 27 significand bits zero), lo = atan(c) - hi to
                 the nearest double.

Values come from 256-bit mpmath and are rounded once; the known entries are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/explog/atan2_tables.inc"


def entry(i):
    e, b = i // 2 - 3, i % 2
    c = mpmath.ldexp(mpmath.mpf(1.25) + mpmath.mpf(0.5) * b, e)
    a = mpmath.atan(c)
    m, x = mpmath.frexp(a)
    hi = float(mpmath.ldexp(mpmath.nint(m * 2 ** 26), x - 26))
    lo = float(a - hi)
    return genlib.double_bits(hi), genlib.double_bits(lo)


def table():
    t = [entry(i) for i in range(114)]
    assert t[0] == (0x3fc3d6eee8000000, 0x3df8cc4d8b0d1d86)
    assert t[6] == (0x3fecac7c58000000, 0xbe0ee4186f251ec5)
    assert t[7] == (0x3ff0d38f30000000, 0xbe4d22fb0b7a1b84)
    assert t[113] == (0x3ff921fb58000000, 0xbe4dde9740145fcc)
    assert all(hi & ((1 << 27) - 1) == 0 for hi, _ in t)
    return t


def generate():
    t = table()
    D = lambda v: f"D({genlib.hex64(v)})"  # noqa: E731
    text = genlib.header(__file__, "atan of the nodes 1.25 and 1.75 times 2^-3..2^53.")
    text += "// D builds a double from its bit image.\n// clang-format off\n"
    text += "// {hi, lo} of atan(2^e (1.25 + 0.5 b)) at [2i], [2i + 1], i = 2(e + 3) + b.\n"
    text += "alignas(64) const double atanBinadeTable[228] = {\n"
    for i, (hi, lo) in enumerate(t):
        text += f"    {D(hi)}, {D(lo)},  // {i}\n"
    text += "};\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
