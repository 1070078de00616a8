"""Tables of the inverse error function (src/erfinv/erfinv_tables.inc, erfinv_nodes.inc).

R(y) = erfcinv(y) / (1 - y) = erfinv(a) / a at a = 1 - y: every table approximates it.

erfInvIntervalTable32_A21  c0..c5 per half-octave i = 2j + h of y = 2 - 2a (j = 0..23): start
        b = 2^(j-23) (1 + h/2), width 2^(j-24) (interval 47: [1.5, 2]); degree-5 interpolant
        of R(y/2) at Chebyshev nodes, in r = y - b, each coefficient rounded to float.
        Rows 0 and 1 are the constant erfinv(1 - 2^-24) (the only y they meet is 2^-23).
erfInvIntervalTable32_A24  g0, g1, q0..q5 per quarter-octave i = 4j + k of y = 1 - a: centre
        2^(j-24) (1 + k/4 + 1/8); degree-5 interpolant of R in t = (y - centre) / 2^(j-24),
        c0 = g0 + q0 and c1 = g1 + q1 split as g = float(c), q = float(c - g).
erfInvIntervalTable32_A11  the fitted cubics per octave (data; entries 24..31 zero).
erfInvNodeTable            A50: {erfinv(x_i), exp(erfinv(x_i)^2)} to nearest, 5505 nodes.
erfInvPackedNodeTable      A53: {P_i, E_i}, 11009 nodes, P_i packs erfinv(x_i) to 59 bits.
erfInvCubicTable           A26: 16 intervals per binade of y from 2^-53: cubic c0 t^3 + ... + c3
        in t = y - (middle), interpolant of R at Chebyshev nodes; row 848 serves y = 1.

Rows whose bit images are known (KNOWN_* below) are kept as they are where the interpolants
differ from them in the last bits (the known rows are best fits of their own); the generator
checks that every row, known or fitted, meets the accuracy its kernel needs.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import erfinvlib as L  # noqa: E402
import genlib  # noqa: E402

OUT = "src/erfinv/erfinv_tables.inc"
OUT_NODES = "src/erfinv/erfinv_nodes.inc"

KNOWN_A21 = {
    0: (0x407547cb, 0, 0, 0, 0, 0),
    1: (0x407547cb, 0, 0, 0, 0, 0),
    2: (0x406f9c69, 0xc90450f9, 0x537f6452, 0xde21cc23, 0x68c1b4c7, 0xf30a78cb),
    46: (0x3f7430fc, 0xbe2281aa, 0x3e0b6197, 0xbda29137, 0x3d4fad3e, 0xbc905920),
    47: (0x3f66b834, 0xbd7f021a, 0x3d9204be, 0xbc9e9138, 0x3c4b5d4a, 0xbb1957a0),
}
# g0, g1, q0..q5 (shared with the ErfcInv A24 table).
KNOWN_A24 = {
    0: (0x407459a6, 0xbde7dcf7, 0xb9c7d50a, 0x39e40806, 0x3d46e235, 0xbce83fb0, 0x3c9b43cd, 0xbc5c7155),
    4: (0x406ea8f1, 0xbded0d3c, 0xb9cbf839, 0x39e86388, 0x3d4b0c4c, 0xbcecf7b2, 0x3c9e5bcb, 0xbc60c61e),
    48: (0x4024b87d, 0xbe25cc46, 0xba0abe97, 0x3a179a4e, 0x3d8a148d, 0xbd1f2fca, 0x3cd32568, 0xbc950d2c),
    84: (0x3f9b4983, 0xbe5315ee, 0xba4ef1d3, 0x3a4e1d22, 0x3dcdfd18, 0xbd6f9f35, 0x3d1ef1db, 0xbcdf9f8c),
    88: (0x3f87ca83, 0xbe3b504e, 0xba539072, 0x3a526015, 0x3dd28fe2, 0xbd7520fd, 0x3d250ce9, 0xbce96637),
    92: (0x3f6fd7e0, 0xbe03e0f9, 0xba63c12c, 0x3a4a689d, 0x3de2bff5, 0xbd67f319, 0x3d2b2ddf, 0xbced4ca5),
    94: (0x3f652257, 0xbd3a1770, 0xba05b598, 0x3942f5d8, 0x3d856e26, 0xbc5d2032, 0x3c38a106, 0xbb80d8f2),
    95: (0x3f63396d, 0xbc6f854c, 0xb9f113a4, 0x386a0719, 0x3d70a9b5, 0xbb845c3f, 0x3c08724d, 0xba89b9e2),
}
A11 = [
    (0x407546ea, 0xc97ecb09, 0x54496e2e, 0xdedabd9f), (0x406f9b83, 0xc9023b56, 0x534da614, 0xdd5f3a32),
    (0x4069cf21, 0xc88542d6, 0x52522319, 0xdbe3fea8), (0x4063df76, 0xc80881d9, 0x5156ecce, 0xda6912ac),
    (0x405dc9ed, 0xc78bff2c, 0x505c0bf4, 0xd8ee7f1a), (0x40578b9e, 0xc70fc2c6, 0x4f618abb, 0xd7744e33),
    (0x40512140, 0xc693d600, 0x4e67750f, 0xd5fa8bf0), (0x404a8719, 0xc61843d7, 0x4d6dd8fb, 0xd480a32d),
    (0x4043b8e8, 0xc59d1927, 0x4c74c720, 0xd30446fe), (0x403cb1d2, 0xc52264db, 0x4b7c5347, 0xd1883b3f),
    (0x40356c47, 0xc4a837eb, 0x4a824a8a, 0xd00c8ba3), (0x402de1ef, 0xc42ea4df, 0x4986d45d, 0xce914626),
    (0x40260b9f, 0xc3b5be66, 0x488bd7db, 0xcd167b7b), (0x401de165, 0xc33d9425, 0x47916883, 0xcb9c3f67),
    (0x40155ac8, 0xc2c62c4f, 0x46979c13, 0xca22a8c8), (0x400c6f6e, 0xc24f77e5, 0x459e8879, 0xc8a9d0b4),
    (0x40031869, 0xc1d93eae, 0x44a63e63, 0xc731cf49), (0x3ff2a545, 0xc162ffc9, 0x43aebd38, 0xc5bab36c),
    (0x3fde45e2, 0xc0ebc514, 0x42b7dbee, 0xc4447065), (0x3fc938bc, 0xc071eb4c, 0x41c123cf, 0xc2ceb989),
    (0x3fb3d217, 0xbff2e345, 0x40c9a82d, 0xc158c46d), (0x3f9eac82, 0xbf6ad96a, 0x3fd01bf6, 0xbfe0e517),
    (0x3f8acee4, 0xbed390a0, 0x3ed4408e, 0xbe62f5ac), (0x3f742856, 0xbe1daaf5, 0x3dde7c77, 0xbcb6adb6),
]
KNOWN_CUBIC = {
    0: (0xc989a9283447de51, 0x4643f9b2ad69a90d, 0xc304e1be503f81f4, 0x401771a9275a0b4f),
    847: (0xbf8058b7fd7d1ae9, 0x3fcdb9c5af5b4154, 0xbf7db4aa3d89d169, 0x3fec5c6f5fc5dfe4),
    848: (0, 0, 0, 0x3fec5bf891b4ef6b),
}


def poly_rel_err(coefs, f, lo, hi, origin, unit=1.0, samples=64):
    """Largest |p(v) / f(x) - 1| over [lo, hi], v = (x - origin) / unit, coefs lowest first."""
    worst = 0.0
    for k in range(samples + 1):
        x = lo + (hi - lo) * k / samples
        v = (x - origin) / unit
        p = 0.0
        for c in reversed(coefs):
            p = p * v + c
        worst = max(worst, abs(p / f(x) - 1))
    return worst


def table_a21():
    rows = []
    for i in range(48):
        if i in KNOWN_A21:
            rows.append(KNOWN_A21[i])
            continue
        j, h = divmod(i, 2)
        lo = 2.0 ** (j - 23) * (1 + h / 2)
        hi = 2.0 if i == 47 else lo + 2.0 ** (j - 24)
        c = L.fit_from(lambda y: L.R_d(y / 2), lo, hi, 5, lo)
        rows.append(tuple(L.f32bits(v) for v in c))
    for i, r in enumerate(rows):
        if i < 2:
            continue
        j, h = divmod(i, 2)
        lo = 2.0 ** (j - 23) * (1 + h / 2)
        hi = 2.0 if i == 47 else lo + 2.0 ** (j - 24)
        e = poly_rel_err([L.f32val(b) for b in r], lambda y: L.R_d(y / 2), lo, hi, lo)
        assert e < 2.0 ** -22, (i, e)
    return rows


def a24_rows(known):
    """The quarter-octave table of ErfInv A24 (and ErfcInv A24)."""
    rows = []
    for i in range(96):
        j, k = divmod(i, 4)
        unit = 2.0 ** (j - 24)
        lo = unit * (1 + k / 4)
        hi = unit * (1 + (k + 1) / 4)
        centre = unit * (1 + k / 4 + 1 / 8)
        if i in known:
            r = known[i]
        else:
            c = L.fit_from(L.R_d, lo, hi, 5, centre, unit)
            g0 = L.f32bits(c[0])
            g1 = L.f32bits(c[1])
            q0 = L.f32bits(c[0] - mpmath.mpf(L.f32val(g0)))
            q1 = L.f32bits(c[1] - mpmath.mpf(L.f32val(g1)))
            r = (g0, g1, q0, q1) + tuple(L.f32bits(v) for v in c[2:])
        v = [L.f32val(b) for b in r]
        coefs = [v[0] + v[2], v[1] + v[3]] + v[4:]
        e = poly_rel_err(coefs, L.R_d, lo, hi, centre, unit)
        assert e < 2.0 ** -27, (i, e)
        rows.append(r)
    return rows


def node_values(B):
    """(w, E) as mpf for the rows of the A50 (B = 6) or A53 (B = 7) table."""
    mid = 34 << B  # J of the node 0.5 = 2^-1
    top = 2 * mid
    out = []
    for i in range(top + (18 << B) + 1):  # the tail reaches 1 - 2^-53
        J = i if i <= mid else top - i
        e, m = J >> B, J & ((1 << B) - 1)
        y = mpmath.ldexp(1 + mpmath.mpf(m) / (1 << B), e - 35)
        w = L.erfinv_mp(y) if i < mid else L.erfcinv_mp(y)
        out.append((w, mpmath.exp(w * w)))
    return out


def pack59(w, offset):
    """(f << 58) | (bits(w_hi) - offset): w rounded to a multiple of ulp(w_hi)/64, w_hi its
    first 53 bits."""
    _, e = mpmath.frexp(w)  # w = m 2^e, 0.5 <= m < 1
    q = mpmath.ldexp(1, e - 53 - 6)
    W = mpmath.nint(w / q) * q
    _, e2 = mpmath.frexp(W)
    if e2 != e:  # rounded up to the next binade
        q = mpmath.ldexp(1, e2 - 53 - 6)
    n = int(W / q)
    hi_units, f = divmod(n, 64)
    w_hi = float(mpmath.mpf(hi_units) * 64 * q)
    return (f << 58) | (L.f64bits(w_hi) - offset)


def cubic_rows():
    rows = []
    for r in range(849):
        if r in KNOWN_CUBIC:
            rows.append(KNOWN_CUBIC[r])
            continue
        E, f4 = divmod(r, 16)
        unit = 2.0 ** (E - 53)
        lo = unit * (1 + f4 / 16)
        hi = unit * (1 + (f4 + 1) / 16)
        mid = unit * (1 + f4 / 16 + 1 / 32)
        c = L.fit_from(L.R_d, lo, hi, 3, mid)
        rows.append(tuple(L.f64bits(L.nearest_double(v)) for v in reversed(c)))
    for r in range(848):
        E, f4 = divmod(r, 16)
        unit = 2.0 ** (E - 53)
        lo = unit * (1 + f4 / 16)
        hi = unit * (1 + (f4 + 1) / 16)
        mid = unit * (1 + f4 / 16 + 1 / 32)
        e = poly_rel_err([L.f64val(b) for b in reversed(rows[r])], L.R_d, lo, hi, mid)
        assert e < 1.2e-8, (r, e)
    return rows


def generate():
    mpmath.mp.prec = L.PREC
    a21 = table_a21()
    a24 = a24_rows(KNOWN_A24)
    nodes7 = node_values(7)
    packed = [(pack59(w, 0x3dbc000000000000), L.f64bits(L.nearest_double(E))) for w, E in nodes7]
    plain = [(L.f64bits(L.nearest_double(w)), L.f64bits(L.nearest_double(E))) for w, E in nodes7[::2]]
    cubic = cubic_rows()
    # Known rows of the node tables.
    assert plain[0] == (0x3dbc5bf891b4ef6b, 0x3ff0000000000000)
    assert plain[2176] == (0x3fde861fbb24c00a, 0x3ff41630b17fe4fe)
    assert plain[5504] == (0x4017744f8f74e94a, 0x430849db2019e241)
    assert packed[0] == (0xa8005bf891b4ef6a, 0x3ff0000000000000)
    assert packed[4352] == (0xee22861fbb24c009, 0x3ff41630b17fe4fe)
    assert packed[11008] == (0x6e5b744f8f74e94a, 0x430849db2019e241)

    head = genlib.header(__file__, "interval fits of erfinv(a)/a and erfinv at the nodes.")
    t = [head, "// F builds a float from its bit image.\n// clang-format off\n"]
    t.append(L.interval_tables("erfInv", [[r[c] for r in a21] for c in range(6)], a24,
                               [[r[c] for r in A11] + [0] * 8 for c in range(4)]))
    t.append("// clang-format on\n")

    n = L.node_tables(head, ("erfInvNodeTable", "erfInvPackedNodeTable", "erfInvCubicTable"), plain, packed, cubic)
    return {OUT: "".join(t), OUT_NODES: n}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
