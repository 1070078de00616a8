"""Shared pieces of the inverse error function generators (gen_erfinv_tables.py,
gen_erfcinv_tables.py, gen_cdfnorminv_tables.py).

- Values of the inverses in double arithmetic (math.erf / math.erfc and Newton's method), used
  only for fitting polynomials, whose coefficients are rounded to float or double afterwards.
- Values to high precision (mpmath, Newton on erf / erfc at 128 bits), used for the node tables,
  whose entries are correctly rounded.
- Chebyshev interpolation on an interval, converted to monomials in the kernel's variable;
  near-minimax (within a few percent of the best uniform fit for these smooth functions).
- Minimax fits (Remez exchange) whose coefficients are representable in the kernel's format,
  for the tables where rounding the coefficients of a fit costs a visible part of the error.
- Rounding helpers and C formatting of tables.
"""
import math
import struct

import mpmath

SQRT_PI_2 = math.sqrt(math.pi) / 2


# ---- double-precision inverses (fitting only) -------------------------------------------------
def erfinv_d(z):
    """erfinv(z) for 0 <= z <= 0.5 by Newton's method on erf."""
    if z == 0:
        return 0.0
    w = z * SQRT_PI_2
    for _ in range(60):
        d = (math.erf(w) - z) * SQRT_PI_2 * math.exp(w * w)
        w -= d
        if abs(d) <= abs(w) * 1e-15:  # quadratic convergence: the step after is below rounding
            break
    return w


def erfcinv_d(y):
    """erfcinv(y) for 0 < y <= 1 (through erfinv(1 - y), exact, for y >= 0.5)."""
    if y >= 0.5:
        return erfinv_d(1.0 - y)
    # Newton on ln erfc(w) - ln y: concave and decreasing, so from the right of the root the
    # iterates decrease monotonically onto it. Start at the asymptotic solution of
    # e^(-w^2) / (w sqrt(pi)) = y, which lies to the right (erfc(w) is below that form).
    ly = math.log(y)
    w = math.sqrt(-ly)
    for _ in range(3):
        a = -ly - math.log(w * math.sqrt(math.pi))
        if a <= 0.04:
            w = math.sqrt(-ly) + 1.0
            break
        w = math.sqrt(a)
    for _ in range(200):
        e = math.erfc(w)
        g = math.log(e) - ly
        dg = -2.0 / math.sqrt(math.pi) * math.exp(-w * w) / e
        step = g / dg
        w -= step
        if abs(step) <= w * 1e-15:  # quadratic convergence: the step after is below rounding
            break
    return w


def R_d(y):
    """erfcinv(y) / (1 - y) = erfinv(a) / a at a = 1 - y, 0 < y <= 1."""
    if y >= 0.5:
        z = 1.0 - y
        return SQRT_PI_2 if z == 0 else erfinv_d(z) / z
    return erfcinv_d(y) / (1.0 - y)


# ---- high-precision inverses ------------------------------------------------------------------
PREC = 128


def erfinv_mp(z):
    """erfinv(z) for an mpf 0 <= z <= 0.5, to about PREC bits (mp.prec must be PREC)."""
    if z == 0:
        return mpmath.mpf(0)
    w = mpmath.mpf(erfinv_d(float(z)))
    c = mpmath.sqrt(mpmath.pi) / 2
    for _ in range(8):
        d = (mpmath.erf(w) - z) * c * mpmath.exp(w * w)
        w -= d
        if abs(d) < abs(w) * mpmath.mpf(2) ** (-PREC // 2 - 8):  # quadratic: the last step
            break
    return w


def erfcinv_mp(y):
    """erfcinv(y) for an mpf 0 < y <= 1, to about PREC bits."""
    if y >= 0.5:
        return erfinv_mp(1 - y)
    w = mpmath.mpf(erfcinv_d(float(y)))
    c = mpmath.sqrt(mpmath.pi) / 2
    for _ in range(8):
        d = (mpmath.erfc(w) - y) * c * mpmath.exp(w * w)
        w += d
        if abs(d) < abs(w) * mpmath.mpf(2) ** (-PREC // 2 - 8):  # quadratic: the last step
            break
    return w


# ---- polynomial fits ----------------------------------------------------------------------------
def cheb_fit(f, lo, hi, n):
    """Monomial coefficients (lowest first, as mpf) in s in [-1, 1], x = mid + half s, of the
    degree-n interpolant of f at the n + 1 Chebyshev nodes of [lo, hi]."""
    mid = (lo + hi) / 2
    half = (hi - lo) / 2
    m = n + 1
    nodes = [math.cos(math.pi * (k + 0.5) / m) for k in range(m)]
    vals = [f(mid + half * s) for s in nodes]
    cheb = []
    for j in range(m):
        c = sum(vals[k] * math.cos(math.pi * j * (k + 0.5) / m) for k in range(m)) * 2 / m
        cheb.append(c)
    cheb[0] /= 2
    # Chebyshev series to monomials in s, in mpf.
    T = [[mpmath.mpf(1)], [mpmath.mpf(0), mpmath.mpf(1)]]
    for j in range(2, m):
        a = [mpmath.mpf(0)] + [2 * c for c in T[j - 1]]
        b = T[j - 2] + [mpmath.mpf(0)] * (len(a) - len(T[j - 2]))
        T.append([x - y for x, y in zip(a, b)])
    mono = [mpmath.mpf(0)] * m
    for j in range(m):
        for i, c in enumerate(T[j]):
            mono[i] += mpmath.mpf(cheb[j]) * c
    return mono


def rebase(mono, a, b):
    """Coefficients in v of p(s) with s = a + b v (lowest first, mpf)."""
    n = len(mono)
    out = [mpmath.mpf(0)] * n
    # p(a + b v) = sum_i c_i sum_k C(i,k) a^(i-k) b^k v^k
    for i, c in enumerate(mono):
        for k in range(i + 1):
            out[k] += c * mpmath.binomial(i, k) * mpmath.mpf(a) ** (i - k) * mpmath.mpf(b) ** k
    return out


def fit_from(f, lo, hi, n, origin, unit=1.0):
    """Degree-n fit of f on [lo, hi] as coefficients in v = (x - origin) / unit (lowest first)."""
    mid = (lo + hi) / 2
    half = (hi - lo) / 2
    # s = (x - mid) / half = (origin - mid) / half + (unit / half) v
    return rebase(cheb_fit(f, lo, hi, n), mpmath.mpf(origin - mid) / half, mpmath.mpf(unit) / half)


# ---- minimax fits with representable coefficients -----------------------------------------------
def _solve(a, b):
    """Solution of the square system a x = b (Gaussian elimination with partial pivoting)."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(c + 1, n):
            k = m[r][c] / m[c][c]
            for j in range(c, n + 1):
                m[r][j] -= k * m[c][j]
    x = [0.0] * n
    for r in reversed(range(n)):
        x[r] = (m[r][n] - sum(m[r][j] * x[j] for j in range(r + 1, n))) / m[r][r]
    return x


def _remez(ts, fs, ws, powers, iterations=30):
    """Weighted minimax on the points ts (increasing, in [0, 1]): the coefficients a_p of
    sum a_p t^p (p in powers) minimising max |w (f - sum a_p t^p)| (Remez exchange on the grid)."""
    n = len(powers)
    N = len(ts)
    ref = sorted({round((N - 1) * (1 - math.cos(math.pi * i / n)) / 2) for i in range(n + 1)})
    best = None
    for _ in range(iterations):
        a = [[ts[i] ** p for p in powers] + [(-1) ** j / ws[i]] for j, i in enumerate(ref)]
        sol = _solve(a, [fs[i] for i in ref])
        coef, level = sol[:n], abs(sol[n])
        err = [ws[i] * (fs[i] - sum(c * ts[i] ** p for c, p in zip(coef, powers))) for i in range(N)]
        top = max(abs(e) for e in err)
        if best is None or top < best[0]:
            best = (top, coef)
        if top <= level * (1 + 1e-6):
            break
        # The largest error of each run of one sign, then n + 1 consecutive runs holding the
        # largest error overall.
        runs = []
        for i, e in enumerate(err):
            if runs and (e >= 0) == (err[runs[-1]] >= 0):
                if abs(e) > abs(err[runs[-1]]):
                    runs[-1] = i
            else:
                runs.append(i)
        if len(runs) < n + 1:
            break
        peak = max(range(len(runs)), key=lambda r: abs(err[runs[r]]))
        start = min(max(0, peak - n // 2), len(runs) - (n + 1))
        while True:  # slide the window towards larger ends while it keeps the peak
            lo_, hi_ = start, start + n
            if start > 0 and hi_ > peak and abs(err[runs[start - 1]]) > abs(err[runs[hi_]]):
                start -= 1
            elif hi_ + 1 < len(runs) and lo_ < peak and abs(err[runs[hi_ + 1]]) > abs(err[runs[lo_]]):
                start += 1
            else:
                break
        ref = runs[start:start + n + 1]
    return best[1]


def fp_minimax(f, lo, hi, n, to_rep, step, weight=None, points=600):
    """Degree-n coefficients c_0 .. c_n (lowest first) in r = x - lo of a polynomial with
    representable coefficients and a small largest weighted error |w (p - f)| on [lo, hi]
    (w = 1/f by default: the relative error). c_0 is f(lo) rounded by to_rep (at r = 0 the error
    is that rounding whatever the rest); then each minimax fit (Remez, in t = r / (hi - lo)) of
    the coefficients not yet fixed gives the next one, rounded by to_rep, and the following fit
    absorbs its rounding. Last, steps of one or two units (step(c, k): the k-th representable
    neighbour of c) of one coefficient, or of two neighbouring ones in opposite directions, are
    kept while they lower the largest error on the grid."""
    width = hi - lo
    ts = [k / points for k in range(points + 1)]
    xs = [lo + width * t for t in ts]
    fx = [f(x) for x in xs]
    ws = [weight(x, v) if weight else 1 / v for x, v in zip(xs, fx)]
    fixed = [to_rep(fx[0])]
    while len(fixed) <= n:
        rest = [fv - sum(c * (width * t) ** p for p, c in enumerate(fixed)) for t, fv in zip(ts, fx)]
        powers = list(range(len(fixed), n + 1))
        a = _remez(ts[1:], rest[1:], ws[1:], powers)
        fixed.append(to_rep(a[0] / width ** powers[0]))
    rs = [width * t for t in ts]

    def worst(c):
        top = 0.0
        for r, fv, wv in zip(rs, fx, ws):
            p = 0.0
            for v in reversed(c):
                p = p * r + v
            top = max(top, abs(wv * (p - fv)))
        return top

    best = worst(fixed)
    moves = [(k, d) for k in range(n + 1) for d in ((1,), (-1,), (2,), (-2,))]
    moves += [((k, k + 1), (d, -d)) for k in range(n) for d in (1, -1)]
    improved = True
    while improved:
        improved = False
        for ks, ds in moves:
            ks = ks if isinstance(ks, tuple) else (ks,)
            c = list(fixed)
            for k, d in zip(ks, ds):
                c[k] = step(c[k], d)
            e = worst(c)
            if e < best:
                best, fixed, improved = e, c, True
    return fixed


def rel_err(coefs, f, lo, hi, origin, samples=4096):
    """Largest |p / f - 1| over samples + 1 evenly spaced points of [lo, hi] with the
    coefficients exact, p in powers of x - origin (lowest first)."""
    worst = 0.0
    for k in range(samples + 1):
        x = lo + (hi - lo) * k / samples
        v = x - origin
        p = 0.0
        for c in reversed(coefs):
            p = p * v + c
        worst = max(worst, abs(p / f(x) - 1))
    return worst


# ---- rounding and bit images --------------------------------------------------------------------
def f32bits(x):
    """Bit image of mpf/float x rounded once to the nearest single (normal range or zero)."""
    import genlib
    v = genlib.nearest_float(mpmath.mpf(x))
    return struct.unpack("<I", struct.pack("<f", v))[0]


def f32step(x, k):
    """The k-th single after x (before it for k < 0) in the order of values (x nonzero)."""
    b = f32bits(x)
    return f32val(b + k if x > 0 else b - k)


def f32val(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def f64bits(x):
    return struct.unpack("<Q", struct.pack("<d", float(x)))[0]


def f64val(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def nearest_double(x):
    """mpf x rounded once to the nearest double, as a Python float."""
    with mpmath.workprec(53):
        return float(+x)


def c_rows32(name, values, per=8):
    out = [f"  {{  // {name}\n"]
    for i in range(0, len(values), per):
        out.append("    " + ", ".join(f"F(0x{v:08x})" for v in values[i:i + per]) + ",\n")
    out.append("  },\n")
    return "".join(out)


def node_tables(head, names, plain, packed, cubic):
    """The text of a family's node-table file: the {w, exp(w^2)} rows (plain and packed) and the
    cubic rows as 64-bit images, under the three array names given."""
    n = [head, "// Rows of 64-bit images (doubles, or the packed words of the A53 table).\n",
         "// clang-format off\n"]
    n.append(f"alignas(64) const uint64_t {names[0]}[{len(plain)}][2] = {{\n")
    n += [f"  {{0x{a:016x}, 0x{b:016x}}},\n" for a, b in plain]
    n.append(f"}};\n\nalignas(64) const uint64_t {names[1]}[{len(packed)}][2] = {{\n")
    n += [f"  {{0x{a:016x}, 0x{b:016x}}},\n" for a, b in packed]
    n.append(f"}};\n\nalignas(64) const uint64_t {names[2]}[{len(cubic)}][4] = {{\n")
    n += ["  {" + ", ".join(f"0x{v:016x}" for v in r) + "},\n" for r in cubic]
    n.append("};\n// clang-format on\n")
    return "".join(n)


def interval_tables(prefix, a21, a24, a11):
    """The text of a family's three 32f interval tables, {Prefix}Table32_<class>
    {prefix}IntervalTable32_<class>: a21 and a11 the columns c0, c1, ... (each padded to its
    table's length), a24 the rows (g0, g1, q0 .. q5)."""
    cap = prefix[0].upper() + prefix[1:]
    t = [f"alignas(64) const {cap}Table32_A21 {prefix}IntervalTable32_A21 = {{\n"]
    t += [c_rows32(f"c{c}", col) for c, col in enumerate(a21)]
    t.append(f"}};\n\nalignas(64) const {cap}Table32_A24 {prefix}IntervalTable32_A24 = {{\n")
    t += [c_rows32(name, [r[c] for r in a24]) for c, name in enumerate(["g0", "g1", "q0", "q1", "q2", "q3", "q4", "q5"])]
    t.append(f"}};\n\nalignas(64) const {cap}Table32_A11 {prefix}IntervalTable32_A11 = {{\n")
    t += [c_rows32(f"c{c}", col) for c, col in enumerate(a11)]
    t.append("};\n")
    return "".join(t)
