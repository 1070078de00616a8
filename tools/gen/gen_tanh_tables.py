"""Interval tables of the real hyperbolic tangent (src/hyperbolic/tanh_tables.inc).

tanhIntervalTable_32f  32 rows over a = |x|: row 0 = [0, 0.0546875), rows 1..30 the quarter
                       binades from 0.0546875 to 10 (row 30 = [8, 10)), row 31 = [10, inf).
tanhIntervalTable_64f  16 rows: row 0 = [0, 0.1875), rows 1..14 the half binades from 0.1875 to
                       24, row 15 = [24, inf).

Columns, stored column by column: centre (midpoint of an inner row, 0 in the first and last),
c0 = RN(tanh(centre)), then c0lo, c1 .. cn (n = 6 single, 16 double): with c0 held fixed,
c0 + c0lo + c1 r + ... + cn r^n approximates tanh(centre + r) over the row in relative error.
The last row is the constant 1. Row 0 has c0 = c0lo = 0 and c1 = 1.
tanhRowTable_64f and tanhRowTable_32f hold the same values row by row (centre, c0, c1 .. cn,
c0lo, zero padding), for the backends that read whole rows.

The fit: least squares in relative error on Chebyshev nodes of the row (near minimax for these
smooth functions), solved in 128-bit arithmetic on r scaled by a power of two, the coefficients
rounded to the element format one at a time from the lowest order, the higher orders refitted
after each rounding so they absorb what the rounding moved. The rows that serve as known values
are taken as they stand. Every row, fitted or known, is checked on a dense grid against the
accuracy its kernels need (all columns; without c0lo; the A11/A26 truncations).
"""
import os
import struct
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 128
OUT = "src/hyperbolic/tanh_tables.inc"


def f32(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def f64(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


# Known rows: {row: [c0lo, c1 .. cn]} as bit images (c0 and centre follow from the row).
KNOWN32 = {
    0: [0x00000000, 0x3f800000, 0xb0343c7b, 0xbeaaaaa5, 0xb76dd6b9, 0x3e0910e9, 0xbc0e2f66],
    1: [0xb0a1501e, 0x3f7f1f84, 0xbd6ee69d, 0xbeab0612, 0xbe1c276d, 0x43761143, 0x460bda12],
    16: [0xb2ef278a, 0x3f0cbfe7, 0xbebce070, 0x3d839143, 0x3da38508, 0xbd795bed, 0x3c1d7bfb],
    30: [0x32fa6146, 0x338306c6, 0xb383012c, 0x332b3cb6, 0xb2ab78ac, 0x322487b0, 0xb15a1f04],
}
KNOWN64 = {
    0: [0, 0x3ff0000000000000, 0xbbf0b3ea3fdfaa19, 0xbfd5555555555555, 0xbce6863ee44ed636,
        0x3fc1111111112ab5, 0xbda1ea19ddddb3b4, 0xbfaba1ba1990520b, 0xbe351ca7f096011f,
        0x3f9664f94e6ac14e, 0xbea8c4c1fd7852fe, 0xbf822404577aa9dd, 0xbefdd99a221ed573,
        0x3f6e3be689423841, 0xbf2a1306713a4f3a, 0xbf55d7e76dc56871, 0x3f35e67ab76a26e7],
    6: [0x3c73b3e9ec0b8f1c, 0x3fd1f25131e3a8c0, 0xbfce7291743d7555, 0x3fbbba40cbef72be,
        0xbf89c7a02788557c, 0xbf93a7a011ff8c2a, 0x3f8f1cf6c7f5b00a, 0xbf7326bd4914222a,
        0xbf4ca3f1f2b9192b, 0x3f5be9392199ec18, 0xbf4b852a6e0758d5, 0x3f19bc98ddf0f340,
        0x3f23524622610430, 0xbf1e40bdead17e6b, 0x3f02cd40e0ad0a9f, 0x3ed9065ae369b212,
        0xbef02d288b5b3371],
    14: [0xbc63981083b55870, 0x3c73953c0197ef58, 0xbc73955be519be31, 0x3c6a2d4b50a2cff7,
         0xbc5a2ca2bba78e86, 0x3c44b61d9bbcc940, 0xbc2ba022e8d82a87, 0x3c107f8e2c8707a1,
         0xbbf07a5416264aec, 0x3bc892450bad44c4, 0xbba3be9a4460fe00, 0x3b873f9f2d2fda99,
         0xbb5eca68e2c1ba2e, 0xbabf0b21acfa52ab, 0xba8e0a4c47ae75f5, 0x3ae5c7f1fd871496,
         0xbab5a71b5f7d9035],
}


class Format:
    def __init__(self, single):
        self.single = single
        self.n = 6 if single else 16
        self.rows = 32 if single else 16

    def rn(self, v):
        if v == 0:
            return 0.0
        return genlib.nearest_float(v) if self.single else float(v)

    def bits(self, v):
        return genlib.float_bits(v) if self.single else genlib.double_bits(v)

    def value(self, b):
        return f32(b) if self.single else f64(b)

    def bounds(self, k):
        """[lo, hi) of row k (0 < k < last)."""
        if self.single:
            lo = f32(0x3d400000 + k * 0x00200000)
            hi = f32(0x3d400000 + (k + 1) * 0x00200000) if k < 30 else 10.0
        else:
            lo = f64((0x3fc00000 + k * 0x00080000) << 32)
            hi = f64((0x3fc00000 + (k + 1) * 0x00080000) << 32)
        return mpmath.mpf(lo), mpmath.mpf(hi)


def solve_ls(rows, rhs):
    """Least squares by the normal equations (well conditioned here: r scaled to [-1, 1])."""
    m = len(rows[0])
    A = mpmath.matrix(m, m)
    b = mpmath.matrix(m, 1)
    for row, y in zip(rows, rhs):
        for i in range(m):
            b[i] += row[i] * y
            for j in range(i, m):
                A[i, j] += row[i] * row[j]
    for i in range(m):
        for j in range(i):
            A[i, j] = A[j, i]
    return mpmath.lu_solve(A, b)


def fit_row(fmt, lo, hi, centre, c0, first):
    """Coefficients [c0lo, c1 .. cn] (element values) of one row, fitted from order `first`
    upward (row 0: c0lo = 0 and c1 = 1 are fixed)."""
    n = fmt.n
    h = max(hi - centre, centre - lo)
    scale = mpmath.mpf(2) ** mpmath.ceil(mpmath.log(h, 2))  # a power of two >= h
    m = 2 * (n + 1) + 4
    us, fs = [], []
    for i in range(m):
        t = mpmath.cos(mpmath.pi * (i + 0.5) / m)
        r = (lo - centre) + (hi - lo) * (t + 1) / 2
        us.append(r / scale)
        fs.append(mpmath.tanh(centre + r))
    fixed = {0: mpmath.mpf(0), 1: mpmath.mpf(1)} if first == 2 else {}
    coef = dict(fixed)
    for k in range(first, n + 1):
        free = list(range(k, n + 1))
        rows, rhs = [], []
        for u, f in zip(us, fs):
            w = 1 / f if f != 0 else 1
            known = c0 + sum(coef[i] * (u * scale) ** i for i in coef)
            rows.append([w * u ** i for i in free])
            rhs.append(w * (f - known))
        sol = solve_ls(rows, rhs)
        coef[k] = mpmath.mpf(fmt.rn(sol[0] / scale ** k))  # d_k / scale^k, exact scaling
    return [coef[k] for k in range(n + 1)]


def rel_errors(fmt, lo, hi, centre, c0, c, short):
    """Largest relative errors with all columns, without c0lo, and with c0 .. c_short only."""
    worst = [mpmath.mpf(0)] * 3
    pts = 160
    for i in range(pts + 1):
        a = lo + (hi - lo) * i / pts
        if a == 0:
            continue
        if a >= hi:
            a = hi - (hi - lo) / (4 * pts)
        r = a - centre
        terms = [c[k] * r ** k for k in range(1, fmt.n + 1)]
        f = mpmath.tanh(a)
        tail = mpmath.fsum(terms)
        for w, p in enumerate((c0 + c[0] + tail, c0 + tail, c0 + mpmath.fsum(terms[:short]))):
            e = abs(p - f) / f
            if e > worst[w]:
                worst[w] = e
    return worst


def table(fmt):
    known = KNOWN32 if fmt.single else KNOWN64
    cols = {"centre": [], "c0": [], "c": []}
    for k in range(fmt.rows):
        last = k == fmt.rows - 1
        if last:
            cols["centre"].append(0.0)
            cols["c0"].append(1.0)
            cols["c"].append([0.0] * (fmt.n + 1))
            continue
        if k == 0:
            lo, hi = mpmath.mpf(0), fmt.bounds(1)[0]
            centre = 0.0
        else:
            lo, hi = fmt.bounds(k)
            centre = float((lo + hi) / 2)
            assert centre == (lo + hi) / 2
        c0 = fmt.rn(mpmath.tanh(centre)) if k else 0.0
        if k in known:
            c = [mpmath.mpf(fmt.value(b)) for b in known[k]]
        else:
            c = fit_row(fmt, lo, hi, mpmath.mpf(centre), mpmath.mpf(c0), 2 if k == 0 else 0)
        # The qualities the kernels rely on (exact evaluation).
        full, nolo, short = rel_errors(fmt, lo, hi, centre, mpmath.mpf(c0), c, 3 if fmt.single else 10)
        need = (2 ** -30, 2 ** -24, 2 ** -14) if fmt.single else (2 ** -57.5, 2 ** -53.5, 2 ** -27.5)
        assert full < need[0] and nolo < need[1] and short < need[2], (fmt.single, k, full, nolo, short)
        cols["centre"].append(centre)
        cols["c0"].append(c0)
        cols["c"].append([float(v) for v in c])
    return cols


def emit(fmt, cols, name, typ, per_line):
    fmtv = (lambda v: f"F({genlib.hex32(genlib.float_bits(v))})") if fmt.single else \
        (lambda v: f"D({genlib.hex64(genlib.double_bits(v))})")
    text = f"alignas(64) const {typ} {name} = {{\n"
    text += "  {\n" + genlib.rows(cols["centre"], per_line, fmtv) + "  },\n"
    text += "  {\n" + genlib.rows(cols["c0"], per_line, fmtv) + "  },\n"
    text += "  {\n" + genlib.rows([c[0] for c in cols["c"]], per_line, fmtv) + "  },\n"
    text += "  {\n"
    for k in range(1, fmt.n + 1):
        text += "    {\n" + genlib.rows([c[k] for c in cols["c"]], per_line, fmtv, "      ") + "    },\n"
    text += "  },\n};\n"
    return text


def emit_rows(fmt, cols, name, width, per_line):
    """The table again, one row per interval (centre, c0, c1 .. cn, c0lo, zero padding to
    `width`): read as whole rows where register permutes are dear. c0lo comes last so that the
    kernels without it read a shorter row."""
    fmtv = (lambda v: f"F({genlib.hex32(genlib.float_bits(v))})") if fmt.single else \
        (lambda v: f"D({genlib.hex64(genlib.double_bits(v))})")
    typ = "float" if fmt.single else "double"
    text = f"alignas(64) const {typ} {name}[{len(cols['centre'])}][{width}] = {{\n"
    for k in range(len(cols["centre"])):
        c = cols["c"][k]
        row = [cols["centre"][k], cols["c0"][k]] + list(c[1:]) + [c[0]]
        row += [0.0] * (width - len(row))
        text += "  {\n" + genlib.rows(row, per_line, fmtv) + "  },\n"
    text += "};\n"
    return text


def generate():
    s, d = Format(True), Format(False)
    t32, t64 = table(s), table(d)
    assert genlib.float_bits(t32["c0"][1]) == 0x3d6fb9c9 and genlib.float_bits(t32["c0"][16]) == 0x3f2bc480
    assert genlib.float_bits(t32["c0"][30]) == 0x3f7fffff
    assert genlib.double_bits(t64["c0"][6]) == 0x3feb2523bb6b2dee and t64["c0"][14] == 1.0
    text = genlib.header(__file__, "per-interval polynomials of tanh, fitted in relative error.")
    text += "// F and D build a float and a double from their bit images.\n// clang-format off\n"
    text += emit(s, t32, "tanhIntervalTable_32f", "TanhIntervalTable32f", 8)
    text += "\n"
    text += emit(d, t64, "tanhIntervalTable_64f", "TanhIntervalTable64f", 4)
    text += "\n"
    text += emit_rows(d, t64, "tanhRowTable_64f", 20, 4)
    text += "\n"
    text += emit_rows(s, t32, "tanhRowTable_32f", 12, 4)
    text += "// clang-format on\n"
    return {OUT: text}


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
