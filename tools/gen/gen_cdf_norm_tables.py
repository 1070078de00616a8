"""Node tables of the normal distribution function (src/erf/cdf_norm_tables.inc).

With Phi(-x0) = erfc(x0/sqrt2)/2 and phi(x0) = exp(-x0^2/2)/sqrt(2 pi), tabulated directly in x:
32f (8-byte entries, node x0 = k h):
  cdfNormNodeTable_32f_A21  h = 1/64, 908 entries, S = 2^48: {S Phi(-x0), S phi(x0)} to nearest.
  cdfNormNodeTable_32f_A24  h = 1/64, 908 entries, S = 2^64, packed as the erfc table with the
                            exponent step stored plus one (T1 can lie a binade below T0); the
                            last entry is {0x00800000, 0}, which decodes to T1 = 0.
  cdfNormNodeTable_32f_A11  h = 1/32, 455 entries, S = 2^48, plain.
64f (16-byte entries, S = 2^128):
  cdfNormNodeTable_64f_A50  x0 = n/128, 4928 entries, plain.
  cdfNormNodeTable_64f_A26  x0 = n/64, 2465 entries, plain.
  cdfNormNodeTable_64f_A53  x0 = n/128, 4928 entries, packed with the exponent step plus one;
                            the last entry is {0x0010000000000000, 0} (T1 decodes to 0).
The plain tables end with one zero entry.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import erf_nodes as en  # noqa: E402
import genlib  # noqa: E402

OUT = "src/erf/cdf_norm_tables.inc"


def values(step, count, scale):
    """[(S Phi(-x0), S phi(x0))] for x0 = k step, k < count (mpmath values)."""
    return en.node_values(step, count, scale, en.cdf_lower, en.cdf_density)


def generate():
    h64, h32 = mpmath.mpf(1) / 64, mpmath.mpf(1) / 32
    v64 = values(h64, 907, 48)
    a21 = [en.plain32(*v) for v in v64] + [(0, 0)]
    a24 = [en.packed32(t0, t1, 1) for t0, t1 in values(h64, 907, 64)] + [(0x00800000, 0)]
    a11 = [en.plain32(*v64[2 * k]) for k in range(454)] + [(0, 0)]
    v128 = values(mpmath.mpf(1) / 128, 4927, 128)
    d50 = [en.plain64(*v) for v in v128] + [(0, 0)]
    d26 = [en.plain64(*v128[2 * n]) for n in range(2464)] + [(0, 0)]
    d53 = [en.packed64(t0, t1, 1) for t0, t1 in v128] + [(0x0010000000000000, 0)]

    assert len(a21) == 908 and len(a24) == 908 and len(a11) == 455
    assert a21[:3] == [(0x57000000, 0x56cc422a), (0x56fccf00, 0x56cc3bc8), (0x56f99e33, 0x56cc28a3)]
    assert a21[906] == (0x0c9c14c9, 0x0e8ac715)
    assert a24[:3] == [(0x5f000000, 0x004c422a), (0x5efcceff, 0x8ccc3bc8), (0x5ef99e32, 0x7ccc28a3)]
    assert a24[906] == (0x149c14c8, 0x0a8ac715)
    assert a11[:3] == [(0x57000000, 0x56cc422a), (0x56f99e33, 0x56cc28a3), (0x56f33dfe, 0x56cbdc22)]
    assert a11[453] == (0x0c9c14c9, 0x0e8ac715)
    assert len(d50) == 4928 and len(d26) == 2465 and len(d53) == 4928
    assert d50[0] == (0x47e0000000000000, 0x47d9884533d43651)
    assert d50[1] == (0x47dfccef97a34a16, 0x47d98812237cdf10)
    assert d50[128] == (0x47c44ed0bb7cb20b, 0x47cef8e58e331737)
    assert d50[4926] == (0x04c0a64913e8d2ba, 0x0514096ff90bc5a0)
    assert d26[1] == (0x47df99dffb865909, 0x47d98778f4db97d3)
    assert d26[2463] == (0x04c0a64913e8d2ba, 0x0514096ff90bc5a0)
    assert d53[0] == (0x47e0000000000000, 0x0009884533d43651)
    assert d53[1] == (0x47dfccef97a34a16, 0x1a998812237cdf10)
    assert d53[128] == (0x47c44ed0bb7cb20b, 0x179ef8e58e331737)
    assert d53[4926] == (0x04c0a64913e8d2b9, 0x0564096ff90bc5a0)

    tables = {"32f_A21": a21, "32f_A24": a24, "32f_A11": a11, "64f_A50": d50, "64f_A53": d53, "64f_A26": d26}
    text = en.emit_family(__file__, "cdfNormNodeTable",
                          "scaled lower tail and density of the normal distribution at the nodes.",
                          "contributes nothing", tables)
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
