"""Tables of the real Powx kernels (src/power/powx_tables.inc).

  powxLnTable513          entry k for the integer reciprocal r = 512 + k: the nearest double to
                          -ln(r/1024) for r > 724 and to -ln(r/512) for r <= 724 (entry 0 is -0.0,
                          entry 512 is +0.0).
  powxExp2Table2048_32f   entry j = 2^(j/2048) * (1 - 7.16051951e-9) rounded to double: the factor
                          below 1 balances the linear step of the exponential over each 1/2048 cell.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 300
OUT = "src/power/powx_tables.inc"


def db(v):
    return genlib.hex64(genlib.double_bits(v))


def ln_table():
    out = []
    for k in range(513):
        r = 512 + k
        v = -mpmath.log(mpmath.mpf(r) / (1024 if r > 724 else 512))
        out.append(float(v))
    out[0] = -0.0
    return out


def exp2_table():
    f = 1 - mpmath.mpf("7.16051951e-9")
    return [float(mpmath.power(2, mpmath.mpf(j) / 2048) * f) for j in range(2048)]


def generate():
    ln = ln_table()
    assert db(ln[0]) == "0x8000000000000000" and db(ln[512]) == "0x0000000000000000"
    assert ln[212] == -0.34646676734620857 and ln[213] == 0.3453001507447783
    e2 = exp2_table()
    assert db(e2[0]) == "0x3feffffffc27dd9e" and db(e2[1]) == "0x3ff00162f1a4047d"
    assert db(e2[2047]) == "0x3ffffd3a52872e44"
    text = genlib.header(__file__, "logarithm and 2^(j/2048) tables from their defining rules")
    text += "// The includer defines D(bits) as the double with those bits.\n"
    text += "// clang-format off\n"
    text += "alignas(64) const double powxLnTable513[513] = {\n"
    text += genlib.rows([f"D({db(v)})" for v in ln], 4, str, "  ") + "};\n"
    text += "alignas(64) const double powxExp2Table2048_32f[2048] = {\n"
    text += genlib.rows([f"D({db(v)})" for v in e2], 4, str, "  ") + "};\n"
    text += "// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
