"""Tables of the inverse complementary error function (src/erfinv/erfcinv_tables.inc,
erfcinv_nodes.inc).

R(y) = erfcinv(y) / (1 - y) for 0 < y <= 1; erfcinv(x) = (1 - x) R(y), y = min(x, 2 - x).

erfcInvIntervalTable32_A21  c0..c5 per half-octave i = 2j + h of y (j = 0..23): start
        b = 2^(j-24) (1 + h/2), width 2^(j-25); degree-5 interpolant of -R at Chebyshev nodes,
        in d = y - b, rounded to float; entries 48..63 zero.
erfcInvIntervalTable32_A24  the values of the ErfInv A24 table (gen_erfinv_tables.a24_rows).
erfcInvIntervalTable32_A11  the fitted cubics per octave (data; entries 24..31 zero).
erfcInvTail32               the routine's constants: tail rational (p_i, q_i interleaved from
        degree 0), r_k = 2^(5-o)/(33 + 2j) rounded to nearest, except the entries RCP_UP which
        are one unit above it (known bit images), L_j = -ln r_j and S_k = sqrt(1/r_k) to nearest.
erfcInvTail64               the double-double routine's constants: T_i = 1/(1 + (i + 1/2)/256)
        to 21 significant bits (i < 256) and T_(256+i) = T_i/2; (LH, LL) = -ln T_j split at 21
        bits; (SH, SL) = T_i^(-1/2) split at 21 bits; the tail rational's sets A and B (data,
        each leading high part with its Dekker split).
erfcInvNodeTable_64f_A50    {erfcinv(y_k), exp(erfcinv(y_k)^2)} to nearest at the 11009 nodes.
erfcInvNodeTable_64f_A53    {word 0: erfcinv(y_k) to 59 bits packed, exp(.)^2 to nearest}.
erfcInvCubicTable_64f_A26   T0..T3 of -R in d = y - y_k, 16 intervals per binade from 2^-53,
        interpolant at Chebyshev nodes; entry 848 (y = 1) zeros.

Known rows (KNOWN_*) are kept where the interpolants differ from them in the last bits; every
row, known or fitted, is checked against the accuracy its kernel needs.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import erfinvlib as L  # noqa: E402
import gen_erfinv_tables as GE  # noqa: E402
import genlib  # noqa: E402

OUT = "src/erfinv/erfcinv_tables.inc"
OUT_NODES = "src/erfinv/erfcinv_nodes.inc"

KNOWN_A21 = {
    0: (0xc07547cc, 0x4a017170, 0xd57a5b2e, 0x611f5d28, 0xecc106f8, 0x780c51b5),
    1: (0xc071faac, 0x49aed07d, 0xd4e1d63a, 0x6045ba6a, 0xebb6c9e3, 0x76ead893),
    2: (0xc06f9c69, 0x49845079, 0xd47f4dcf, 0x5fa16522, 0xeac018eb, 0x75882251),
    32: (0xc00319de, 0x425c9278, 0xc5cda4fa, 0x4980108e, 0xcd18b914, 0x505b497b),
    42: (0xbf9eb058, 0x3fef2bc4, 0xc1017326, 0x4223758d, 0xc3430032, 0x440b3f05),
    44: (0xbf8ad2da, 0x3f580730, 0xc0045e6d, 0x40a78cff, 0xc14933fc, 0x418f1357),
    46: (0xbf7430fc, 0x3ea28182, 0xbf0b5fda, 0x3f22819b, 0xbf4f7033, 0x3f10026a),
    47: (0xbf66b834, 0x3dff0292, 0xbe92075e, 0x3e1ec14d, 0xbe4c1e2b, 0x3d9b8a50),
}
A11 = [
    (0xc07546e9, 0x49fecab7, 0xd5496da4, 0x605abcb1), (0xc06f9b82, 0x49823b3c, 0xd44da607, 0x5edf3a69),
    (0xc069cf20, 0x490542a9, 0xd3522278, 0x5d63fd89), (0xc063df75, 0x488881a5, 0xd256ebfd, 0x5be91123),
    (0xc05dc9ec, 0x480bff08, 0xd15c0ba8, 0x5a6e7ec5), (0xc0578b9d, 0x478fc2ac, 0xd0618ac4, 0x58f44ea4),
    (0xc051213f, 0x4713d5c5, 0xcf67740f, 0x577a8a02), (0xc04a8718, 0x4698439d, 0xce6dd809, 0x5600a245),
    (0xc043b8e8, 0x461d1930, 0xcd74c852, 0x5484488d), (0xc03cb1d1, 0x45a26476, 0xcc7c5108, 0x530838de),
    (0xc0356c46, 0x4528379b, 0xcb8249c1, 0x518c8a0a), (0xc02de1ee, 0x44aea485, 0xca86d371, 0x5011443d),
    (0xc0260b9e, 0x4435be1e, 0xc98bd73c, 0x4e967a44), (0xc01de164, 0x43bd940b, 0xc89168a1, 0x4d1c3fe1),
    (0xc0155ac7, 0x43462bff, 0xc7979b5e, 0x4ba2a763), (0xc00c6f6d, 0x42cf7790, 0xc69e87b7, 0x4a29cf36),
    (0xc0031868, 0x42593e92, 0xc5a63e8c, 0x48b1cfe7), (0xbff2a543, 0x41e2ffa6, 0xc4aebd4a, 0x473ab3d7),
    (0xbfde45e0, 0x416bc4f6, 0xc3b7dc1d, 0x45c47115), (0xbfc938b9, 0x40f1eb01, 0xc2c12354, 0x444eb8b9),
    (0xbfb3d214, 0x4072e2f4, 0xc1c9a7a2, 0x42d8c37c), (0xbf9eac7f, 0x3fead937, 0xc0d01beb, 0x4160e54e),
    (0xbf8acee1, 0x3f539042, 0xbfd43fe3, 0x3fe2f47b), (0xbf742850, 0x3e9daab3, 0xbede7c2d, 0x3e36ad3f),
]
# Tail rational of the single routine, from degree 0: (p_i, q_i).
TAIL32 = [
    (0xbfe4a4387d25dbba, 0x4046f5a7fffc17fb), (0x4046587c5f919f2c, 0x405d1e6a5778b0d8),
    (0x40573b9fa8902aac, 0x40685a49e4b657d3), (0x40648acb938984ef, 0x40691bc57a32a049),
    (0x405fc271651a35cd, 0x40602df4ff643849), (0x4038e4d27c5ea7c2, 0x4038e6f1de947e93),
    (0x3ff00030858a3e1f, 0x3ff0000000000000),
]
RCP32 = [
    0x3fef07c1f07c1f08, 0x3fed41d41d41d41e, 0x3febacf914c1bad0, 0x3fea41a41a41a41a,
    0x3fe8f9c18f9c18fa, 0x3fe7d05f417d05f4, 0x3fe6c16c16c16c17, 0x3fe5c9882b931057,
    0x3fe4e5e0a72f0539, 0x3fe4141414141414, 0x3fe3521cfb2b78c1, 0x3fe29e4129e4129e,
    0x3fe1f7047dc11f70, 0x3fe15b1e5f75270d, 0x3fe0c9714fbcda3b, 0x3fe0410410410410,
    0x3fdf07c1f07c1f08, 0x3fdd41d41d41d41e, 0x3fdbacf914c1bad0, 0x3fda41a41a41a41a,
    0x3fd8f9c18f9c18fa, 0x3fd7d05f417d05f4, 0x3fd6c16c16c16c18, 0x3fd5c9882b931058,
    0x3fd4e5e0a72f053a, 0x3fd4141414141414, 0x3fd3521cfb2b78c2, 0x3fd29e4129e4129e,
    0x3fd1f7047dc11f70, 0x3fd15b1e5f75270e, 0x3fd0c9714fbcda3c, 0x3fd0410410410410,
]
RCP_UP = (1, 17, 22, 23, 24, 26, 29, 30)
# Tail rational sets of the double routine, degree 0 upward: (N hi, N lo, D hi, D lo).
SET_A = [
    (-5.839739322128422e-05, 1.742804033463758e-21, 1.0, 0.0),
    (0.8868050437275852, -3.694685982377649e-17, 3.3091104205939383, 3.7272692415195797e-17),
    (2.9302479116560387, 5.597114239809448e-17, 7.771848808721214, -2.0512457427569886e-16),
    (6.448787792216457, 6.154710740049124e-17, 12.216113748734934, 2.09525688547992e-16),
    (9.362325911338496, 6.626190074225319e-16, 14.66095946056114, -6.009139003047892e-16),
    (9.896178023349787, -2.316651880983526e-17, 12.977153206341134, 5.195217817689384e-16),
    (7.429911601212078, -1.5523513709134236e-16, 8.508105499677786, 1.24065211335145e-16),
    (3.4911342406316543, 1.2823146548987466e-16, 3.6809551072391598, 1.6713486165818718e-16),
    (0.9483218379467928, 4.900165629463605e-17, 0.9615028782392243, -3.0341770430280365e-17),
    (0.12465558125517977, -2.1462203544044758e-18, 0.1249206124642317, 5.690545408340104e-18),
    (0.0064485781568118265, 1.0549260827794658e-19, 0.006448918454877269, -3.1930026498809e-19),
    (9.29017776505533e-05, 6.184199479243381e-21, 9.290079926455094e-05, -6.7560603192621534e-21),
]
SET_B = [
    (0.04491236418585928, 3.627845891140854e-19, 1.0, 0.0),
    (0.654271843421605, -1.9366717565653495e-17, 1.717988654125873, -5.443121264970869e-17),
    (2.064599545056116, -2.037800395510143e-16, 3.2870076168388858, 1.7131758902394635e-16),
    (1.7644506095680803, -3.654295629320021e-17, 2.8408522102451514, 1.5489699287891103e-16),
    (2.2215687640840924, 1.608682021954641e-16, 2.544636340503929, 3.443353269296628e-17),
    (1.182341617417255, 1.0573929837243894e-16, 1.2215294232401996, 5.0023888558165125e-17),
    (0.2497465156003653, 9.59642275588532e-19, 0.2518540962946422, -2.2817317583266946e-17),
    (0.023520568338860057, 8.3916391366322635e-19, 0.023570948721111748, -1.1268159178277772e-18),
    (0.0010310180511501827, 8.022969512843284e-20, 0.001031507653087143, -3.1383850713037555e-20),
    (2.050890780883156e-05, 4.692911195479425e-22, 2.0510380210273295e-05, -1.3899165049874828e-21),
    (1.6547394284765373e-07, -7.855812383390245e-24, 1.65474195079671e-07, -1.5496755375475885e-24),
    (3.938557206417735e-10, 1.3026535314511455e-26, 3.938555875763264e-10, -4.7200135937544375e-27),
]
# The stated splits of the leading high parts (numerator, denominator) of sets A and B.
SPLITS = {
    "A": ((9.290177695220336e-05, 6.983499336535998e-13), (9.290080015489366e-05, -8.90342717629368e-13)),
    "B": ((3.938557188720715e-10, 1.7697019972507424e-18), (3.938555870330873e-10, 5.43239079970472e-19)),
}
KNOWN_CUBIC = {
    0: (0xc017744f8f4fba5c, 0x4305865b9d34964d, 0xc6452da08fdb6c91, 0x4989a928342a7aa3),
    288: (0xc012cfdd310d486e, 0x41eaa3846e448350, 0xc40a044b1121ae01, 0x462f6c03267f3c6c),
    847: (0xbfec5dd3fc87419c, 0x3f8dba4898f1c20b, 0xbfcdc6083957a0e5, 0x3f8058b7fae93d0f),
    848: (0, 0, 0, 0),
}


def dekker_split(a):
    t = a * 134217729.0
    hi = t - (t - a)
    return hi, a - hi


def round_bits(x, bits):
    """mpf x rounded to nearest to `bits` significant bits, as a Python float."""
    with mpmath.workprec(bits):
        return float(+x)


def table_a21():
    rows = []
    for i in range(48):
        j, h = divmod(i, 2)
        lo = 2.0 ** (j - 24) * (1 + h / 2)
        hi = lo + 2.0 ** (j - 25)
        if i in KNOWN_A21:
            r = KNOWN_A21[i]
        else:
            c = L.fit_from(lambda y: -L.R_d(y), lo, hi, 5, lo)
            r = tuple(L.f32bits(v) for v in c)
        e = GE.poly_rel_err([L.f32val(b) for b in r], lambda y: -L.R_d(y), lo, hi, lo)
        assert e < 2.0 ** -22, (i, e)
        rows.append(r)
    return rows


def routine32():
    rcp = []
    for k in range(32):
        o, j = divmod(k, 16)
        v = L.f64bits(L.nearest_double(mpmath.mpf(2) ** (5 - o) / (33 + 2 * j)))
        rcp.append(v + 1 if k in RCP_UP else v)
    assert rcp == RCP32
    ln = [L.f64bits(L.nearest_double(-mpmath.log(mpmath.mpf(L.f64val(r))))) for r in rcp[:16]]
    sq = [L.f64bits(L.nearest_double(mpmath.sqrt(1 / mpmath.mpf(L.f64val(r))))) for r in rcp]
    assert ln[0] == 0x3f9f829b0e7832f8 and ln[1] == 0x3fb6f0d28ae56b45
    assert ln[8] == 0x3fdb44f77bcc8f64 and ln[15] == 0x3fe5ad404c359f2d
    assert sq[0] == 0x3ff03f81f636b80c and sq[22] == 0x3ffad5336963eefb and sq[24] == 0x3ffc000000000000
    assert sq[30] == 0x3fff3db2174e7467 and sq[31] == 0x3fffbfbf7ebc755f
    return rcp, ln, sq


def routine64():
    T = []
    for i in range(256):
        T.append(round_bits(1 / (1 + (mpmath.mpf(i) + 0.5) / 256), 21))
    T += [t / 2 for t in T]
    lnt = []
    for j in range(256):
        v = -mpmath.log(mpmath.mpf(T[j]))
        hi = round_bits(v, 21)
        lnt.append((hi, L.nearest_double(v - mpmath.mpf(hi))))
    sq = []
    for i in range(512):
        v = 1 / mpmath.sqrt(mpmath.mpf(T[i]))
        hi = round_bits(v, 21)
        sq.append((hi, L.nearest_double(v - mpmath.mpf(hi))))
    b = L.f64bits
    assert (b(T[0]), b(T[1]), b(T[255]), b(T[256]), b(T[511])) == (
        0x3feff00800000000, 0x3fefd04800000000, 0x3fe0040100000000, 0x3fdff00800000000, 0x3fd0040100000000)
    assert (b(lnt[0][0]), b(lnt[0][1])) == (0x3f5ff7fb00000000, 0xbdf5953ba661d61f)
    assert (b(lnt[128][0]), b(lnt[128][1])) == (0x3fda087600000000, 0x3e7e6987918f912b)
    assert (b(lnt[255][0]), b(lnt[255][1])) == (0x3fe6264200000000, 0xbe160f17a1c40dee)
    assert (b(sq[0][0]), b(sq[0][1])) == (0x3ff003ff00000000, 0x3e9fc7ed82e52dc9)
    assert (b(sq[255][0]), b(sq[255][1])) == (0x3ff69dca00000000, 0x3e82cc60d12e37f8)
    assert (b(sq[256][0]), b(sq[256][1])) == (0x3ff6a64600000000, 0xbe8414a46c468063)
    assert (b(sq[511][0]), b(sq[511][1])) == (0x3ffffc0000000000, 0xbe8fe404a05bad4e)
    for name, s in (("A", SET_A), ("B", SET_B)):
        assert dekker_split(s[11][0]) == SPLITS[name][0] and dekker_split(s[11][2]) == SPLITS[name][1]
    return T, lnt, sq


def node_values():
    """(w, E) as mpf at the 11009 nodes: y_k = y(k) up to 0.5, then 1 - y(8704 - k)."""
    out = []
    for k in range(11009):
        J = k if k <= 4352 else 8704 - k
        e, m = J >> 7, J & 127
        y = mpmath.ldexp(1 + mpmath.mpf(m) / 128, e - 35)
        w = L.erfcinv_mp(y) if k <= 4352 else L.erfinv_mp(y)
        out.append((w, mpmath.exp(w * w)))
    return out


def cubic_rows(f, count, known, lowest):
    """Cubics T0 + T1 d + T2 d^2 + T3 d^3 of f in d = y - y_k on 16 intervals per binade from
    2^lowest; rows at and beyond `count` - 1 come from `known`."""
    rows = []
    for r in range(count):
        if r in known:
            rows.append(known[r])
            continue
        o, j = divmod(r, 16)
        unit = 2.0 ** (o + lowest)
        lo = unit * (1 + j / 16)
        hi = unit * (1 + (j + 1) / 16)
        c = L.fit_from(f, lo, hi, 3, lo)
        rows.append(tuple(L.f64bits(L.nearest_double(v)) for v in c))
    for r in range(count - 1):
        o, j = divmod(r, 16)
        unit = 2.0 ** (o + lowest)
        lo = unit * (1 + j / 16)
        hi = unit * (1 + (j + 1) / 16)
        e = GE.poly_rel_err([L.f64val(b) for b in rows[r]], f, lo, hi, lo)
        assert e < 1.2e-8, (r, e)
    return rows


def tail_tables(type_prefix, name_prefix, rcp32, ln32, sq32, T, lnt, sq, value_comments):
    """The text of the routines' two tail tables (ErfcInv's, and CdfNormInv's own copy) under the
    family's type and variable prefixes, the rational's values beside their images or not."""
    t = [f"alignas(64) const {type_prefix}Tail32 {name_prefix}Tail32 = {{\n  {{  // p_i, q_i from degree 0\n"]
    t += [f"    D(0x{p:016x}), D(0x{q:016x}),\n" for p, q in TAIL32]
    t.append("  },\n  {  // r_k\n")
    t += [f"    D(0x{v:016x}),  // {L.f64val(v)!r}\n" for v in rcp32]
    t.append("  },\n  {  // L_j\n")
    t += [f"    D(0x{v:016x}),\n" for v in ln32]
    t.append("  },\n  {  // S_k\n")
    t += [f"    D(0x{v:016x}),\n" for v in sq32]
    t.append(f"  }},\n}};\n\nalignas(64) const {type_prefix}Tail64 {name_prefix}Tail64 = {{\n  {{  // T_i\n")
    t += ["    " + ", ".join(f"D(0x{L.f64bits(v):016x})" for v in T[i:i + 4]) + ",\n" for i in range(0, 512, 4)]
    t.append("  },\n  {  // LH_j, LL_j\n")
    t += [f"    {{D(0x{L.f64bits(h):016x}), D(0x{L.f64bits(l):016x})}},\n" for h, l in lnt]
    t.append("  },\n  {  // SH_i, SL_i\n")
    t += [f"    {{D(0x{L.f64bits(h):016x}), D(0x{L.f64bits(l):016x})}},\n" for h, l in sq]
    t.append("  },\n  {\n")

    def pair(a, b):
        note = f"  // {a!r}, {b!r}" if value_comments else ""
        return f"    {{D(0x{L.f64bits(a):016x}), D(0x{L.f64bits(b):016x})}},{note}\n"

    for part, col in (("numerator", 0), ("denominator", 2)):
        for name, s in (("A", SET_A), ("B", SET_B)):
            t.append(f"  {{  // set {name} {part}: (hi, lo) from degree 0, then the split of the degree-11 hi\n")
            t += [pair(r[col], r[col + 1]) for r in s]
            t.append(pair(*dekker_split(s[11][col])) + "  },\n")
    t.append("  },\n};\n// clang-format on\n")
    return "".join(t)


def generate():
    mpmath.mp.prec = L.PREC
    a21 = table_a21()
    a24 = GE.a24_rows(GE.KNOWN_A24)
    rcp32, ln32, sq32 = routine32()
    T, lnt, sq = routine64()
    nodes = node_values()
    plain = [(L.f64bits(L.nearest_double(w)), L.f64bits(L.nearest_double(E))) for w, E in nodes]
    packed = [(GE.pack59(w, 0x3c9c000000000000), E) for (w, _), (_, E) in zip(nodes, plain)]
    cubic = cubic_rows(lambda y: -L.R_d(y), 849, KNOWN_CUBIC, -53)
    assert plain[0] == (0x4012cfdd31385fb6, 0x41ee0f1a45125e7c)
    assert plain[1] == (0x4012cf08e3e2408a, 0x41edd4b648f078b3)
    assert plain[4352] == (0x3fde861fbb24c00a, 0x3ff41630b17fe4fe)
    assert plain[8704] == (0x3dbc5bf891b4ef6b, 0x3ff0000000000000)
    assert plain[11008] == (0x3c9c5bf891b4ef6b, 0x3ff0000000000000)
    assert plain[4350][0] == 0x3fdecd7a532f687e
    assert [packed[k][0] for k in (0, 1, 4352, 11008)] == [
        0x3f76cfdd31385fb6, 0xe776cf08e3e24089, 0xef42861fbb24c009, 0xa8005bf891b4ef6a]

    head = genlib.header(__file__, "interval fits of erfcinv(y)/(1-y), the routines' tables, erfcinv at the nodes.")
    t = [head, "// F and D build a float and a double from their bit images.\n// clang-format off\n"]
    t.append(L.interval_tables("erfcInv", [[r[c] for r in a21] + [0] * 16 for c in range(6)], a24,
                               [[r[c] for r in A11] + [0] * 8 for c in range(4)]))
    t.append("\n")
    t.append(tail_tables("ErfcInv", "erfcInv", rcp32, ln32, sq32, T, lnt, sq, True))

    n = L.node_tables(head, ("erfcInvNodeTable_64f_A50", "erfcInvNodeTable_64f_A53", "erfcInvCubicTable_64f_A26"), plain, packed, cubic)
    return {OUT: "".join(t), OUT_NODES: n}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
