"""Node tables of the double-precision error function (src/erf/erf_tables.inc).

erfNodeTable        768 rows for x0 = k/128: {erf(x0), (2/sqrt(pi)) exp(-x0^2)}, each to the
                    nearest double (A50 and A26 share the one copy).
erfPackedNodeTable  768 rows {W0, W1} (A53). Rows 0-3 serve the series at 0: W0 = 0,
                    W1 = 2^32. Rows 4-767: W1 = 2^32 exp(-x0^2) to the nearest double; W0 holds
                    h = erf(x0) toward zero as the pattern of h 2^-1016 in bits 0-54 and a 9-bit
                    correction n = floor((erf(x0)/h - 1) 2^61) in bits 55-63, so that
                    erf(x0) ~ h (1 + (W0 >> 32) 2^-84).

The n of a row whose (erf(x0)/h - 1) 2^61 lies within 0.1 of an integer may be stored one off
in the reference rows; that choice is not reproducible from a rule and costs below 2^-61
relative, so this generator always takes the integer part (the known rows k = 4, 128, 767
agree).
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import erf_nodes as en  # noqa: E402
import genlib  # noqa: E402

OUT = "src/erf/erf_tables.inc"
ROWS = 768


def plain_rows():
    rows = []
    for k in range(ROWS):
        x0 = mpmath.mpf(k) / 128
        a = 0 if k == 0 else en.double(mpmath.erf(x0))
        rows.append((a, en.double(en.erfc_deriv(x0))))
    return rows


def packed_rows():
    rows = [(0, 0x41f0000000000000)] * 4
    for k in range(4, ROWS):
        x0 = mpmath.mpf(k) / 128
        e = mpmath.erf(x0)
        h = en.double(e, "z")
        n = int(mpmath.floor((e / en.dval(h) - 1) * mpmath.ldexp(1, 61)))
        assert 0 <= n < 512
        pattern = h - (1016 << 52)
        assert pattern >> 55 == 0
        w1 = en.double(mpmath.ldexp(mpmath.exp(-x0 * x0), 32))
        rows.append(((n << 55) | pattern, w1))
    return rows


def generate():
    plain = plain_rows()
    packed = packed_rows()
    assert plain[0] == (0, 0x3ff20dd750429b6d)
    assert plain[1] == (0x3f820dbf3deb1340, 0x3ff20d8f1975c85d)
    assert plain[128] == (0x3feaf767a741088b, 0x3fda911f096fbc26)
    assert plain[767] == (0x3ff0000000000000, 0x3cb4b645ba991fdb)
    assert packed[4] == (0xdca20c5645dd2537, 0x41eff800ffeaac00)
    assert packed[128] == (0x75eaf767a741088a, 0x41d78b56362cef38)
    assert packed[767] == (0x64efffffffffffff, 0x3eb25b043c7c0da9)
    text = genlib.header(__file__, "erf and its derivative at the nodes k/128.")
    text += "// Bit images of doubles, two words per node.\n// clang-format off\n"
    text += "// Row k: {erf(k/128), (2/sqrt(pi)) exp(-(k/128)^2)}.\n"
    text += en.emit("erfNodeTable", "uint64_t", plain, 4, 64)
    text += "// Row k: {n << 55 | pattern of h 2^-1016, 2^32 exp(-(k/128)^2)}; rows 0-3 the series.\n"
    text += en.emit("erfPackedNodeTable", "uint64_t", packed, 4, 64)
    text += "// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
