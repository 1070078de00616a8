"""Tables of the extended-precision trigonometric helpers (src/complex/ext_trig_tables.inc).

extAtanTable        513 rows {hi, lo}: theta_i = atan(i/128) for i <= 128, pi/2 - atan((256-i)/128)
                    for 128 <= i <= 256, pi/2 + atan((i-256)/128) for 256 <= i <= 384 and
                    pi - atan((512-i)/128) for 384 <= i <= 512; hi = theta_i rounded to nearest
                    with 32 significant bits, lo = theta_i - hi rounded to double.
extTwoOverPiChunks  544 extended numbers: slot i (1 <= i <= 536) holds fraction bits 31(i-1)+1 ... 31i
                    of 2/pi as an integer times 2^(218 - 31i); slots 0 and 537 ... 543 are zero, so
                    the reduction may read a few slots beyond the last piece it needs.
extTanTables        rows u = -17 ... 17 (row u + 17) of theta_u = u*pi/64: {hi, lo} pairs of
                    tan + cot, tan and -cot (u = 0 rows zero).

The heads of the three tangent tables are not all cut alike. The known rows of u = 1 have heads of
22, 22 and 13 significant bits ({20.40459442138672, ...}, {0.049126848578453064, ...},
{-20.35546875, ...}): rounding tan + cot and tan to nearest with 22 bits and -cot to nearest with 13
bits reproduces them, while one common width (single precision, say) does not reproduce the -cot
row. The heads are cut that way for every row; lo is the remainder rounded to double.
"""
import os
import struct
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 256
PREC_2PI = 17000  # the 16616 fraction bits of 2/pi and guard bits
OUT = "src/complex/ext_trig_tables.inc"

CHUNKS = 536
SLOTS = 544


def dbits(x):
    return struct.unpack("<Q", struct.pack("<d", float(x)))[0]


def round_bits(x, bits):
    """x rounded to nearest with `bits` significant bits (0 stays 0)."""
    if x == 0:
        return mpmath.mpf(0)
    m, e = mpmath.frexp(x)
    return mpmath.ldexp(mpmath.nint(m * mpmath.mpf(2) ** bits), e - bits)


def to_double(x):
    return mpmath.mpf(float(x))


def pair(v, bits):
    hi = round_bits(v, bits)
    rest = v - hi
    if abs(rest) < abs(v) * mpmath.mpf(2) ** -200:  # exact values (tan(pi/4) = 1) have no tail
        rest = 0
    return hi, to_double(rest)


def atan_rows():
    pi = mpmath.pi
    rows = []
    for i in range(513):
        if i <= 128:
            t = mpmath.atan(mpmath.mpf(i) / 128)
        elif i <= 256:
            t = pi / 2 - mpmath.atan(mpmath.mpf(256 - i) / 128)
        elif i <= 384:
            t = pi / 2 + mpmath.atan(mpmath.mpf(i - 256) / 128)
        else:
            t = pi - mpmath.atan(mpmath.mpf(512 - i) / 128)
        rows.append(pair(t, 32))
    return rows


def chunks():
    """[(significand, exponent field)] of the 544 slots."""
    with mpmath.workprec(PREC_2PI):
        total = int(mpmath.floor(mpmath.mpf(2) ** (31 * CHUNKS + 1) / mpmath.pi))  # 16616 fraction bits
    out = [(0, 0)]
    for i in range(1, CHUNKS + 1):
        piece = (total >> (31 * (CHUNKS - i))) & 0x7fffffff
        if piece == 0:
            out.append((0, 0))
            continue
        # value = piece * 2^(218 - 31i); normalise to a 64-bit significand with the integer bit set.
        nb = piece.bit_length()
        sig = piece << (64 - nb)
        exp = (218 - 31 * i) + nb - 1  # unbiased exponent of the value
        out.append((sig, exp + 16383))
    out += [(0, 0)] * (SLOTS - len(out))
    return out


def tan_rows():
    pi = mpmath.pi
    rows = []
    for u in range(-17, 18):
        if u == 0:
            rows.append(((0, 0), (0, 0), (0, 0)))
            continue
        th = u * pi / 64
        t = mpmath.tan(th)
        c = 1 / t
        rows.append((pair(t + c, 22), pair(t, 22), pair(-c, 13)))
    return rows


def checks(atan, ch, tan):
    assert atan[0] == (0, 0)
    assert (float(atan[128][0]), float(atan[128][1])) == (0.7853981633670628, 3.038550253253096e-11)
    assert (float(atan[256][0]), float(atan[256][1])) == (1.5707963267341256, 6.077100506506192e-11)
    assert (float(atan[512][0]), float(atan[512][1])) == (3.1415926534682512, 1.2154201013012384e-10)
    assert ch[1] == (0xa2f9836e00000000, 16383 + 217)
    assert ch[2] == (0x9c882a5000000000, 16383 + 184)
    assert ch[3] == (0xfe13abe800000000, 16383 + 154)
    r = tan[1 + 17]
    assert (float(r[0][0]), float(r[0][1])) == (20.40459442138672, 5.3369936682424985e-08)
    assert (float(r[1][0]), float(r[1][1])) == (0.049126848578453064, 1.1910141901404996e-09)
    assert (float(r[2][0]), float(r[2][1])) == (-20.35546875, 1.1250128118216804e-06)
    # The slots sum to 2/pi*2^218 truncated after 16616 fraction bits.
    with mpmath.workprec(PREC_2PI):
        s = sum(mpmath.ldexp(m, e - 16383 - 63) for m, e in ch if m)
        want = mpmath.floor(mpmath.mpf(2) ** 16617 / mpmath.pi) * mpmath.mpf(2) ** (218 - 16616)
        assert s == want


def generate():
    atan = atan_rows()
    ch = chunks()
    tan = tan_rows()
    checks(atan, ch, tan)
    h = genlib.hex64
    text = genlib.header(__file__, "the tables of the extended-precision trigonometric helpers.")
    text += "// D builds a double from its bit image, X an extended number from its sign-and-exponent\n"
    text += "// field and significand.\n// clang-format off\n"
    text += ("// {hi, lo}: hi + lo = theta_i (atan(i/128) folded onto [0, pi]), hi with at most 32\n"
             "// significant bits.\n")
    text += "const double extAtanTable[513][2] = {\n"
    text += genlib.rows(atan, 2, lambda p: f"{{D({h(dbits(p[0]))}), D({h(dbits(p[1]))})}}")
    text += ("};\n\n// Slot i: fraction bits 31(i-1)+1 ... 31i of 2/pi, the last one of weight 2^(218 - 31i).\n")
    text += "const long double extTwoOverPiChunks[544] = {\n"
    text += genlib.rows(ch, 3, lambda c: f"X(0x{c[1]:04x}, {h(c[0])})")
    text += ("};\n\n// Row u + 17, theta_u = u*pi/64: {hi, lo} of tan + cot (hi 22 bits), tan (22 bits) and\n"
             "// -cot (13 bits).\n")
    text += "const double extTanTables[3][35][2] = {\n"
    for k in range(3):
        text += "  {\n"
        text += genlib.rows([r[k] for r in tan], 2,
                            lambda p: f"{{D({h(dbits(p[0]))}), D({h(dbits(p[1]))})}}", indent="    ")
        text += "  },\n"
    text += "};\n// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
