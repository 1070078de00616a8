"""Tables of the normal quantile (src/erfinv/cdfnorminv_tables.inc, cdfnorminv_nodes.inc).

With y = min(2p, 2 - 2p): Phi^-1(p) = (2p - 1) G(y), G(y) = sqrt(2) erfcinv(y) / (1 - y).

cdfNormInvIntervalTable32_A21  c0..c4 per quarter-octave i = 4 (E + 23) + k of y (E = -23..-1,
        k = 0..3): start 2^E (1 + k/4), width 2^E / 4; degree-4 minimax fit of G in r = y - start
        with float coefficients (erfinvlib.fp_minimax), its error weighted to count in units in
        the last place of the result; entries 92..95 zero. The header states the largest
        relative error of the fits.
cdfNormInvIntervalTable32_A24  g0, g1, q0..q5 on the same intervals: degree-5 interpolant of G
        in s = (y - centre) / 2^E, c0 = g0 + q0 and c1 = g1 + q1 split as g = float(c),
        q = float(c - g); entries 92..95 zero.
cdfNormInvIntervalTable32_A11  the fitted cubics per octave (data; entry 31 + E holds octave E).
cdfNormInvTail32 / cdfNormInvTail64   the ErfcInv routines' constants (the family's own copy).
cdfNormInvNodeTable_64f_A50    {w_j, exp(w_j^2)}: w_j = erfcinv(2 y_j) to nearest, 10881 nodes:
        y_j = 2^(-35 + j/128) (1 + (j mod 128)/128) for j <= 4224, and y_j = 0.5 - d_j with d_j on
        the same grid counted from i = 8448 - j for j >= 4224 (w_j = erfinv(2 d_j) there).
cdfNormInvNodeTable_64f_A53    {V_j: w_j to 59 bits packed, exp(w_j^2)}.
cdfNormInvCubicTable_64f_A26   T0..T3 of G in h = y - y_k, 16 intervals per binade from 2^-52,
        interpolant at Chebyshev nodes; entry 832 (y = 1) zeros.

Known rows (KNOWN_*) are kept where the fits differ from them in the last bits; every row, known
or fitted, is checked against the accuracy its kernel needs.
"""
import math
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import erfinvlib as L  # noqa: E402
import gen_erfcinv_tables as GC  # noqa: E402
import gen_erfinv_tables as GE  # noqa: E402
import genlib  # noqa: E402

OUT = "src/erfinv/cdfnorminv_tables.inc"
OUT_NODES = "src/erfinv/cdfnorminv_nodes.inc"
SQRT2 = math.sqrt(2.0)

# Octave rows i = 8..30: c0, c1, c2, c3.
A11 = {
    8: (0x40a96d95, 0xc9b82c8a, 0x549168c7, 0xdf1dd4c1), 9: (0x40a553f8, 0xc93c7628, 0x539498de, 0xdda13c09),
    10: (0x40a12166, 0xc8c10c9e, 0x5297f87f, 0xdc24cc3b), 11: (0x409cd40e, 0xc845fc07, 0x519b97d9, 0xdaa8a284),
    12: (0x409869e1, 0xc7cb4e92, 0x509f79ce, 0xd92cbc43), 13: (0x4093e08d, 0xc75111f2, 0x4fa3a8b4, 0xd7b12646),
    14: (0x408f356f, 0xc6d755b2, 0x4ea82e85, 0xd635ea98), 15: (0x408a6585, 0xc65e2b80, 0x4dad14f5, 0xd4bb1038),
    16: (0x40856d60, 0xc5e5a932, 0x4cb26cf6, 0xd340abcf), 17: (0x40804910, 0xc56de53e, 0x4bb84115, 0xd1c6bfc7),
    18: (0x4075e836, 0xc4f6fc0b, 0x4abeae1f, 0xd04d743b), 19: (0x406ad2db, 0xc480832d, 0x49c5c4ff, 0xced4d140),
    20: (0x405f46d3, 0xc4060d49, 0x48cda26d, 0xcd5cf572), 21: (0x40533826, 0xc38c213c, 0x47d6692c, 0xcbe60a5d),
    22: (0x40469b00, 0xc312b3b8, 0x46e0329e, 0xca702690), 23: (0x40396596, 0xc2999d7d, 0x45eb1a6e, 0xc8fb7582),
    24: (0x402b938b, 0xc2208349, 0x44f71eb5, 0xc78404e9), 25: (0x401d2bb5, 0xc1a6b6e9, 0x4402021b, 0xc60ae766),
    26: (0x400e4901, 0xc12b101b, 0x43089253, 0xc4922dce), 27: (0x3ffe4e09, 0xc0abbf70, 0x420e9807, 0xc3194796),
    28: (0x3fe06612, 0xc0261043, 0x411327ce, 0xc19f065c), 29: (0x3fc44ded, 0xbf95995a, 0x401615c7, 0xc0207c2a),
    30: (0x3faca53d, 0xbedef9c9, 0x3f1d5231, 0xbe812c1b),
}
KNOWN_A21 = {
    0: (0x40a96e39, 0xc9bb235c, 0x54b4e9f9, 0xdfe52c40, 0x6aee7c4d),
    45: (0x40672a7f, 0xc4539a63, 0x499ee550, 0xcf1facd9, 0x5488f7e8),
    80: (0x3fe06b7f, 0xc0291e70, 0x4136f7c2, 0xc2630572, 0x436040e8),
    88: (0x3facab5c, 0xbee5d371, 0x3f451dea, 0xbf62afa6, 0x3f73f14f),
    91: (0x3fa1160d, 0xbdaaeaff, 0x3eb0c94e, 0xbdbc0ab1, 0x3e3c80ea),
}
KNOWN_A24 = {
    0: (0x40a8bd8a, 0xbe279eef, 0x35fc0161, 0x3a245109, 0x3d8f939f, 0xbd278fb6, 0x3cdff3be, 0xbc9ef06d),
    46: (0x4062cb41, 0xbe25ac6d, 0x35481784, 0x39901bda, 0x3d3f0bd7, 0xbc985492, 0x3c0ae7a2, 0xbb875510),
    80: (0x3fdb774c, 0xbe954296, 0x361ac0af, 0x3a91be6f, 0x3e11a7ed, 0xbda97033, 0x3d60c8cc, 0xbd1e1ff6),
    88: (0x3fa96ff0, 0xbe3a8139, 0x360cd994, 0x3a8f1f86, 0x3e20561b, 0xbda4035b, 0x3d72152c, 0xbd27cc57),
    91: (0x3fa096ae, 0xbca95de1, 0x34716c27, 0x38a57c2e, 0x3daa2ca4, 0xbbbb2f90, 0x3c40f71e, 0xbac2c5de),
}
KNOWN_CUBIC = {
    0: (0x40206b4852726097, 0xc2febd46d6659ce6, 0x462e3c6ef7a0c356, 0xc96250ce800c07e5),
    416: (0x4016a69a39a83007, 0xc165f4cf54a72aa7, 0x42f54803c0a006a0, 0xc4899edb56463b27),
    831: (0x3ff40ee34bae2d58, 0xbf9505487b216d47, 0x3fd50d9731b17247, 0xbf871e15fe3f8f11),
    832: (0, 0, 0, 0),
}


def G(y):
    return SQRT2 * L.R_d(y)


def quarter(i):
    E, k = divmod(i, 4)
    unit = 2.0 ** (E - 23)
    lo = unit * (1 + k / 4)
    return unit, lo, lo + unit / 4, unit * (1 + k / 4 + 1 / 8)


def ulp_weight(y, g):
    """The weight of a fit of G at y that counts its error in units in the last place of the
    result |Phi^-1(p)| = (1 - y) G(y): the result's significand in [1, 2) over G."""
    res = (1 - y) * g
    return math.frexp(res)[0] * 2 / g if res > 0 else 1 / g


def table_a21():
    """The rows, and the largest relative error of the fitted rows and of all rows."""
    rows = []
    fitted = every = 0.0
    for i in range(92):
        unit, lo, hi, _ = quarter(i)
        if i in KNOWN_A21:
            r = KNOWN_A21[i]
        else:
            c = L.fp_minimax(G, lo, hi, 4, lambda v: L.f32val(L.f32bits(v)), L.f32step, ulp_weight)
            r = tuple(L.f32bits(v) for v in c)
        e = L.rel_err([L.f32val(b) for b in r], G, lo, hi, lo, 512)
        assert e < 8.3e-8, (i, e)
        every = max(every, e)
        if i not in KNOWN_A21:
            fitted = max(fitted, e)
        rows.append(r)
    return rows + [(0,) * 5] * 4, fitted, every


def table_a24():
    rows = []
    for i in range(92):
        unit, lo, hi, centre = quarter(i)
        if i in KNOWN_A24:
            r = KNOWN_A24[i]
        else:
            c = L.fit_from(G, lo, hi, 5, centre, unit)
            g0, g1 = L.f32bits(c[0]), L.f32bits(c[1])
            q0 = L.f32bits(c[0] - mpmath.mpf(L.f32val(g0)))
            q1 = L.f32bits(c[1] - mpmath.mpf(L.f32val(g1)))
            r = (g0, g1, q0, q1) + tuple(L.f32bits(v) for v in c[2:])
        v = [L.f32val(b) for b in r]
        e = GE.poly_rel_err([v[0] + v[2], v[1] + v[3]] + v[4:], G, lo, hi, centre, unit)
        assert e < 2.0 ** -27, (i, e)
        rows.append(r)
    return rows + [(0,) * 8] * 4


def node_values():
    out = []
    for j in range(10881):
        J = j if j <= 4224 else 8448 - j
        e, m = J >> 7, J & 127
        g = mpmath.ldexp(1 + mpmath.mpf(m) / 128, e - 34)  # 2 y_j, or 2 d_j
        w = L.erfcinv_mp(g) if j <= 4224 else L.erfinv_mp(g)
        out.append((w, mpmath.exp(w * w)))
    return out


def generate():
    mpmath.mp.prec = L.PREC
    a21, fitErr, rowErr = table_a21()
    a24 = table_a24()
    rcp32, ln32, sq32 = GC.routine32()
    T, lnt, sq = GC.routine64()
    nodes = node_values()
    plain = [(L.f64bits(L.nearest_double(w)), L.f64bits(L.nearest_double(E))) for w, E in nodes]
    packed = [(GE.pack59(w, 0x3c8c000000000000), E) for (w, _), (_, E) in zip(nodes, plain)]
    cubic = GC.cubic_rows(G, 833, KNOWN_CUBIC, -52)
    assert plain[0] == (0x40128574180054ce, 0x41de82d4abcce24f)
    assert plain[4224] == (0x3fde861fbb24c00a, 0x3ff41630b17fe4fe)
    assert plain[8448] == (0x3dcc5bf891b4ef6b, 0x3ff0000000000000)
    assert plain[10880] == (0x3c9c5bf891b4ef6b, 0x3ff0000000000000)
    assert all(E == 0x3ff0000000000000 for _, E in plain[7476:])
    assert [packed[j][0] for j in (0, 4224, 8448, 10880)] == [
        0x07868574180054ce, 0xef52861fbb24c009, 0xa9405bf891b4ef6a, 0xa8105bf891b4ef6a]

    head = genlib.header(__file__, "interval fits of the normal quantile over 2p - 1, the routines' tables, the quantile at the nodes.")
    t = [head, f"// A21: largest relative error of G {fitErr:.3g} over the fitted rows, {rowErr:.3g} with the\n"
         "// given rows 0, 45, 80, 88 and 91.\n",
         "// F and D build a float and a double from their bit images.\n// clang-format off\n"]
    t.append(L.interval_tables("cdfNormInv", [[r[c] for r in a21] for c in range(5)], a24,
                               [[A11[i][c] if i in A11 else 0 for i in range(32)] for c in range(4)]))
    t.append("\n")
    t.append(GC.tail_tables("CdfNormInv", "cdfNormInv", rcp32, ln32, sq32, T, lnt, sq, False))

    n = L.node_tables(head, ("cdfNormInvNodeTable_64f_A50", "cdfNormInvNodeTable_64f_A53", "cdfNormInvCubicTable_64f_A26"), plain, packed, cubic)
    return {OUT: "".join(t), OUT_NODES: n}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
