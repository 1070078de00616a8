"""Tables of the double-precision trigonometric reduction (src/trig/reduce_64f_tables.inc).

invTwoPiBits_64f    2048 rows of three 64-bit words, most significant first: row e holds
                    floor(2^(e - 883) / (2 pi)) mod 2^192, truncated. A lane reads the row of its
                    biased exponent, so every exponent field (2047 included) has one.
sinTable512_64f     rows {P, d, Vhi, Vlo} for t = 2 pi j/512: Vhi = sin t to nearest, Vlo =
                    (sin t - Vhi) truncated to 24 significant bits, d = cos t rounded to one
                    significant bit (0 where cos t = 0), P = cos t - d to nearest.
cosTable512_64f     the same with cos t as value and -sin t as derivative: row j is row
                    (j + 128) mod 512 of the sine table.
sinCosTable16_64f   sin and cos of j pi/16 to nearest, and one word per j whose high half is the
                    high half of the cosine's low part and whose low half the high half of the
                    sine's low part.
sinCosRows16_64f    the same numbers by rows {sin, cos, low word, 0}, for the backends that read
                    whole rows.

Values come from 1500-bit mpmath, rounded once; the known rows are checked.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 1500
OUT = "src/trig/reduce_64f_tables.inc"
bits = genlib.double_bits


def trunc_bits(v, n):
    """v truncated toward zero to n significant bits, as a Python float."""
    if v == 0:
        return 0.0
    m, e = mpmath.frexp(v)
    s = 1 if m > 0 else -1
    return float(mpmath.ldexp(s * mpmath.floor(abs(m) * 2 ** n), e - n))


def one_bit(c):
    """c rounded to one significant bit as the 1.5 * 2^k rule says; 0 for c = 0."""
    if c == 0:
        return 0.0
    a = abs(c)
    k = int(mpmath.floor(mpmath.log(a, 2)))
    p = mpmath.mpf(2) ** k
    d = p if a < 1.5 * p else 2 * p
    return float(d if c > 0 else -d)


def inv_two_pi_rows():
    big = int(mpmath.floor(mpmath.mpf(2) ** (2047 - 883) / (2 * mpmath.pi)))
    rows = []
    for e in range(2048):
        v = (big >> (2047 - e)) % (1 << 192)
        rows.append([(v >> 128) & (2 ** 64 - 1), (v >> 64) & (2 ** 64 - 1), v & (2 ** 64 - 1)])
    assert all(r == [0, 0, 0] for r in rows[:886]) and rows[886] != [0, 0, 0]
    return rows


def row512(j):
    t = 2 * mpmath.pi * j / 512
    s, c = mpmath.sin(t), mpmath.cos(t)
    if j % 256 == 0:
        s = mpmath.mpf(0)
        c = mpmath.mpf(1 if j == 0 else -1)
    if j % 256 == 128:
        c = mpmath.mpf(0)
        s = mpmath.mpf(1 if j == 128 else -1)
    vhi = float(s)
    vlo = trunc_bits(s - vhi, 24)
    d = one_bit(c)
    p = float(c - d)
    # +0 for every zero entry
    return [bits(v + 0.0) for v in (p, d, vhi, vlo)]


def table16():
    sin16, cos16, low16 = [], [], []
    for j in range(16):
        t = j * mpmath.pi / 16
        s, c = mpmath.sin(t), mpmath.cos(t)
        if j == 0:
            s, c = mpmath.mpf(0), mpmath.mpf(1)
        if j == 8:
            s, c = mpmath.mpf(1), mpmath.mpf(0)
        sh, ch = float(s), float(c)
        sl, cl = float(s - sh), float(c - ch)
        sin16.append(bits(sh + 0.0))
        cos16.append(bits(ch + 0.0))
        low16.append((bits(cl + 0.0) >> 32) << 32 | (bits(sl + 0.0) >> 32))
    assert cos16[8] == 0 and low16[0] == 0 and low16[8] == 0
    return sin16, cos16, low16


def tables():
    inv = inv_two_pi_rows()
    sin512 = [row512(j) for j in range(512)]
    cos512 = [sin512[(j + 128) % 512] for j in range(512)]
    known = {0: [0, 0x3ff0000000000000, 0, 0],
             1: [0xbf13bd2c8da49511, 0x3ff0000000000000, 0x3f8921d1fcdec784, 0x3c29878ea0000000],
             64: [0x3fca827999fcef32, 0x3fe0000000000000, 0x3fe6a09e667f3bcd, 0xbc8bdd3400000000],
             127: [0xbf6b78b80c84e1ee, 0x3f90000000000000, 0x3fefff62169b92db, 0x3c85dda3c0000000],
             128: [0, 0, 0x3ff0000000000000, 0],
             256: [0, 0xbff0000000000000, 0, 0]}
    for j, r in known.items():
        assert sin512[j] == r, (j, [hex(v) for v in sin512[j]])
    assert cos512[0] == [0, 0, 0x3ff0000000000000, 0]
    assert cos512[128] == [0, 0xbff0000000000000, 0, 0]
    return inv, sin512, cos512, table16()


def generate():
    inv, sin512, cos512, (sin16, cos16, low16) = tables()
    H = genlib.hex64
    D = lambda v: f"D({H(v)})"  # noqa: E731
    text = genlib.header(__file__, "1/(2 pi) bits, sin and cos at 2 pi j/512 and j pi/16.")
    text += "// D builds a double from its bit image.\n// clang-format off\n"
    text += "// Row e: floor(2^(e - 883) / (2 pi)) mod 2^192, most significant word first.\n"
    text += "alignas(64) const uint64_t invTwoPiBits_64f[2048][3] = {\n"
    for e, r in enumerate(inv):
        text += "    {" + ", ".join(H(v) + "ull" for v in r) + f"}},  // {e}\n"
    text += "};\n\n"
    for name, tab, what in (("sinTable512_64f", sin512, "sin"), ("cosTable512_64f", cos512, "cos")):
        text += f"// Rows {{P, d, Vhi, Vlo}} of {what} at t = 2 pi j/512.\n"
        text += f"alignas(64) const TrigRow512 {name}[512] = {{\n"
        for j, r in enumerate(tab):
            text += "    {" + ", ".join(D(v) for v in r) + f"}},  // {j}\n"
        text += "};\n\n"
    text += "// sin, cos and the packed low parts (cos high half, sin low half) of j pi/16.\n"
    text += "alignas(64) const SinCosTable16 sinCosTable16_64f = {\n"
    text += "  {\n" + genlib.rows(sin16, 4, D, "    ") + "  },\n"
    text += "  {\n" + genlib.rows(cos16, 4, D, "    ") + "  },\n"
    text += "  {\n" + genlib.rows(low16, 4, lambda v: H(v) + "ull", "    ") + "  },\n"
    text += "};\n\n"
    text += "// Rows {sin, cos, low word, 0} of j pi/16: the numbers of sinCosTable16_64f.\n"
    text += "alignas(64) const uint64_t sinCosRows16_64f[16][4] = {\n"
    for j in range(16):
        row = (sin16[j], cos16[j], low16[j], 0)
        text += "    {" + ", ".join(H(v) + "ull" for v in row) + f"}},  // {j}\n"
    text += "};\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
