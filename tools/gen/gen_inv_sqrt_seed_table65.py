"""Seed table of the reciprocal square root routines (src/power/inv_sqrt_seed_table65.inc).

invSqrtSeedTable65[i] = 1/sqrt(y_i) rounded to nearest to 13 significant bits, as doubles, at
    y_i = 1 + i/32         for  0 <= i <= 32   (nodes of [1, 2], spacing 1/32)
    y_i = 2 + (i - 32)/16  for 32 <= i <= 64   (nodes of [2, 4], spacing 1/16)
Both rules give y_32 = 2. Every entry has at most 13 significant bits, so its square (26 bits)
and the product of the square with a 27-bit number are exact in double.
"""
import os
import struct
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/power/inv_sqrt_seed_table65.inc"
BITS = 13


def node(i):
    if i <= 32:
        return 1 + mpmath.mpf(i) / 32
    return 2 + mpmath.mpf(i - 32) / 16


def seed(i):
    v = 1 / mpmath.sqrt(node(i))
    m, e = mpmath.frexp(v)  # v = m * 2^e, 0.5 <= m < 1
    q = mpmath.nint(m * mpmath.mpf(2) ** BITS)
    r = mpmath.ldexp(q, e - BITS)
    d = float(r)
    assert mpmath.mpf(d) == r
    return d


def dbits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def generate():
    vals = [seed(i) for i in range(65)]
    assert vals[0] == 1.0 and vals[32] == 0.7071533203125 and vals[64] == 0.5
    body = genlib.rows(vals, 4, lambda v: f"SEED({genlib.hex64(dbits(v))}) /* {v!r} */")
    text = (genlib.header(__file__, "1/sqrt(y_i) rounded to nearest to 13 significant bits")
            + "// Bit images of the 65 doubles of invSqrtSeedTable65, row i = 1/sqrt(y_i); the\n"
            + "// includer defines SEED(bits) as the double with those bits.\n"
            + body)
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
