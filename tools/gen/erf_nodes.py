"""Shared pieces of the error-function table generators (gen_erf_tables.py,
gen_erfc_tables.py, gen_cdf_norm_tables.py): exact roundings of positive mpmath values to
singles and doubles, the plain and packed node-table entries, and the values and text of the
six-table node-scheme families (erfc and cdfNorm).

Values are computed with 192-bit mpmath (the tables need about 2^-70 relative accuracy).
"""
import struct

import mpmath

import genlib

mpmath.mp.prec = 192


def _round(x, p, mode):
    """Positive x rounded to p significant bits: mode 'n' nearest (ties to even), 'z' toward 0."""
    assert x > 0
    m, e = mpmath.frexp(x)  # 0.5 <= m < 1
    s = m * 2 ** p
    i = mpmath.floor(s) if mode == "z" else mpmath.nint(s)
    return mpmath.ldexp(i, e - p)


def single(x, mode="n"):
    """Bit image of positive x rounded to a normal single."""
    v = _round(x, 24, mode)
    b = struct.unpack("<I", struct.pack("<f", float(v)))[0]
    assert (b >> 23) & 0xff not in (0, 0xff), "not a normal single"
    return b


def double(x, mode="n"):
    """Bit image of positive x rounded to a normal double."""
    v = _round(x, 53, mode)
    b = struct.unpack("<Q", struct.pack("<d", float(v)))[0]
    assert (b >> 52) & 0x7ff not in (0, 0x7ff), "not a normal double"
    return b


def fval(b):
    return mpmath.mpf(struct.unpack("<f", struct.pack("<I", b))[0])


def dval(b):
    return mpmath.mpf(struct.unpack("<d", struct.pack("<Q", b))[0])


def plain32(t0, t1):
    """Plain single entry: both values to the nearest single."""
    return single(t0), single(t1)


def packed32(t0, t1, offset):
    """Packed single entry: T0 toward zero; fraction of T1, exponent step (+offset), and
    m = nearest integer of 2^29 (t0 - T0) / T1 in the top six bits."""
    w0 = single(t0, "z")
    b1 = single(t1)
    step = ((b1 >> 23) & 0xff) - ((w0 >> 23) & 0xff) + offset
    assert 0 <= step <= 7
    m = int(mpmath.nint(2 ** 29 * (t0 - fval(w0)) / fval(b1)))
    assert 0 <= m < 64
    return w0, (m << 26) | (step << 23) | (b1 & 0x7fffff)


def plain64(t0, t1):
    return double(t0), double(t1)


def packed64(t0, t1, offset):
    """Packed double entry: W0 = t0 toward zero; W1 = m (9 bits) | exponent step (+offset,
    3 bits) | fraction of T1, m the nearest integer of (t0 - W0) / (2^-61 T1)."""
    w0 = double(t0, "z")
    b1 = double(t1)
    step = ((b1 >> 52) & 0x7ff) - ((w0 >> 52) & 0x7ff) + offset
    assert 0 <= step <= 7
    m = int(mpmath.nint((t0 - dval(w0)) / (mpmath.ldexp(1, -61) * dval(b1))))
    assert 0 <= m < 512
    return w0, (m << 55) | (step << 52) | (b1 & 0xfffffffffffff)


def erfc_deriv(x0):
    """(2/sqrt(pi)) exp(-x0^2): the magnitude of the derivative of erfc."""
    return 2 / mpmath.sqrt(mpmath.pi) * mpmath.exp(-x0 * x0)


def cdf_lower(x0):
    """Phi(-x0) = erfc(x0/sqrt2)/2."""
    return mpmath.erfc(x0 / mpmath.sqrt(2)) / 2


def cdf_density(x0):
    """phi(x0) = exp(-x0^2/2)/sqrt(2 pi)."""
    return mpmath.exp(-x0 * x0 / 2) / mpmath.sqrt(2 * mpmath.pi)


def emit(name, ctype, rows, per_line, width):
    """A C array of integer bit images, row pairs flattened."""
    flat = [w for r in rows for w in r]
    fmt = (lambda v: f"0x{v:08x}u") if width == 32 else (lambda v: f"0x{v:016x}ull")
    out = [f"alignas(64) const {ctype} {name}[{len(flat)}] = {{"]
    for i in range(0, len(flat), per_line):
        out.append("    " + ", ".join(fmt(v) for v in flat[i:i + per_line]) + ",")
    out.append("};\n")
    return "\n".join(out) + "\n"


def node_values(step, count, scale, value, deriv):
    """[(S value(x0), S deriv(x0))] for x0 = k step, k < count, S = 2^scale (mpmath values)."""
    s = mpmath.ldexp(1, scale)
    out = []
    for k in range(count):
        x0 = mpmath.mpf(k) * step
        out.append((s * value(x0), s * deriv(x0)))
    return out


def emit_family(script, prefix, how, last_entry, tables):
    """The text of a node-scheme family's .inc: the header, then the six tables in the order
    32f A21, A24, A11, 64f A50, A53, A26; `tables` maps each class name to its rows."""
    text = genlib.header(script, how)
    text += f"// Bit images, two words per node; the last entry of each table {last_entry}.\n"
    text += "// clang-format off\n"
    for cls in ("32f_A21", "32f_A24", "32f_A11"):
        text += emit(f"{prefix}_{cls}", "uint32_t", tables[cls], 8, 32)
    for cls in ("64f_A50", "64f_A53", "64f_A26"):
        text += emit(f"{prefix}_{cls}", "uint64_t", tables[cls], 4, 64)
    text += "// clang-format on\n"
    return text
