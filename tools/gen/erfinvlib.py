"""Shared pieces of the inverse error function generators (gen_erfinv_tables.py,
gen_erfcinv_tables.py, gen_cdfnorminv_tables.py).

- Values of the inverses in double arithmetic (math.erf / math.erfc and Newton's method), used
  only for fitting polynomials, whose coefficients are rounded to float or double afterwards.
- Values to high precision (mpmath, Newton on erf / erfc at 128 bits), used for the node tables,
  whose entries are correctly rounded.
- Chebyshev interpolation on an interval, converted to monomials in the kernel's variable;
  near-minimax (within a few percent of the best uniform fit for these smooth functions).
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


# ---- rounding and bit images --------------------------------------------------------------------
def f32bits(x):
    """Bit image of mpf/float x rounded once to the nearest single (normal range or zero)."""
    import genlib
    v = genlib.nearest_float(mpmath.mpf(x))
    return struct.unpack("<I", struct.pack("<f", v))[0]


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
