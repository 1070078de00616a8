"""Seed table of the table square root (src/arith/inv_sqrt_seed_table.inc).

invSqrtSeedTable[i] = 1/sqrt(m_i) rounded to nearest to 11 significant bits, as doubles, at
    m_i = 1 + i/256          for   0 <= i <= 255  (nodes of [1, 2), spacing 1/256)
    m_i = 2 + (i - 256)/128  for 256 <= i <= 511  (nodes of [2, 4), spacing 1/128)
    m_512 = 4                                      (the last node, only for rounded indices)
Every entry is a double with its low 42 fraction bits zero, so products of an entry with a short
number stay exact. The first 512 entries serve truncated indices (left end of the interval), all
513 serve rounded indices (nearest node).
"""
import os
import struct
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
OUT = "src/arith/inv_sqrt_seed_table.inc"
BITS = 11


def node(i):
    if i < 256:
        return 1 + mpmath.mpf(i) / 256
    return 2 + mpmath.mpf(i - 256) / 128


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
    vals = [seed(i) for i in range(513)]
    body = genlib.rows(vals, 4, lambda v: f"SEED({genlib.hex64(dbits(v))}) /* {v!r} */")
    text = (genlib.header(__file__, "1/sqrt(m_i) rounded to nearest to 11 significant bits")
            + "// Bit images of the 513 doubles of invSqrtSeedTable, row i = 1/sqrt(m_i); the includer\n"
            + "// defines SEED(bits) as the double with those bits.\n"
            + body)
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
