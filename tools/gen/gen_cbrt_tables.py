"""Tables of the cube-root scheme (Cbrt, InvCbrt, Pow2o3) and the InvCbrt routines' seed table.

The scheme writes |x|^(a/3) = 2^q * 2^(rem/3 or -rem/3) * T[k] * (1 + t)^(a/3). Each family has
  a remainder table   2^(s*r/3), r = 0, 1, 2   (s = +1 for Cbrt and Pow2o3, -1 for InvCbrt)
  a grid table        (n/(n/2 + k))^(a/3), k = 0..n/2, n = 32 (32f) or 16 (64f)
held as (hi, lo) pairs: hi the exact value rounded to nearest, lo the nearest value to the exact
value minus hi. The entries are padded with zeros to whole vector registers (16 or 32 floats,
8 or 16 doubles), since the kernels read them by in-register permutes.

invCbrtSeedTable97[32r + j] = y^(-1/3) rounded to the nearest multiple of 2^-8, for
y = 2^r (1 + j/32) (r = 0, 1, 2; j = 0..31) and y = 8 at index 96.
"""
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genlib  # noqa: E402

mpmath.mp.prec = 300
OUT = {"cbrt": "src/power/cbrt_tables.inc", "invCbrt": "src/power/inv_cbrt_tables.inc",
       "pow2o3": "src/power/pow2o3_tables.inc"}


def nearest(x, p):
    """x rounded once to p significant bits, ties to even (normal range only)."""
    if x == 0:
        return mpmath.mpf(0)
    m, e = mpmath.frexp(x)
    return mpmath.ldexp(mpmath.nint(m * 2 ** p), e - p)


def split(x, p):
    hi = nearest(x, p)
    lo = nearest(x - hi, p)
    return hi, lo


def f32bits(v):
    return genlib.float_bits(float(v)) if v != 0 else 0


def f64bits(v):
    return genlib.double_bits(float(v)) if v != 0 else 0


def family_values(name, n):
    """(rem exact values, grid exact values) of a family on a grid of 1/n."""
    third = mpmath.mpf(1) / 3
    s = -1 if name == "invCbrt" else 1
    rem = [mpmath.mpf(2) ** (s * r * third) for r in range(3)]
    half = n // 2
    if name == "cbrt":
        grid = [mpmath.cbrt(mpmath.mpf(n) / (half + k)) for k in range(half + 1)]
    elif name == "invCbrt":
        grid = [mpmath.cbrt(mpmath.mpf(half + k) / n) for k in range(half + 1)]
    else:
        grid = [(mpmath.mpf(n) / (half + k)) ** (2 * third) for k in range(half + 1)]
    return rem, grid


# Telling rows: the first and the middle entries as the kernels' derivation expects them.
CHECK = {
    ("cbrt", 32): {"rem": [0x3f800000, 0x3fa14518, 0x3fcb2ff5], "grid0": (0x3fa14518, 0xb2ce51af)},
    ("cbrt", 16): {"rem": [0x3ff0000000000000, 0x3ff428a2f98d728b, 0x3ff965fea53d6e3d],
                   "grid0": (0x3ff428a2f98d728b, 0xbc7ddc22548ea41e)},
    ("invCbrt", 32): {"rem": [0x3f800000, 0x3f4b2ff5, 0x3f214518], "grid0": (0x3f4b2ff5, 0x3227adc8)},
    ("invCbrt", 16): {"rem": [0x3ff0000000000000, 0x3fe965fea53d6e3d, 0x3fe428a2f98d728b],
                      "grid0": (0x3fe965fea53d6e3d, 0xbc8f53e999952f09)},
    ("pow2o3", 32): {"rem": [0x3f800000, 0x3fa14518, 0x3fcb2ff5], "grid0": (0x3fcb2ff5, 0x32a7adc8)},
    ("pow2o3", 16): {"rem": [0x3ff0000000000000, 0x3ff428a2f98d728b, 0x3ff965fea53d6e3d],
                     "grid0": (0x3ff965fea53d6e3d, 0xbc9f53e999952f09)},
}


def table_text(name, n):
    p, bits, hexf, mac, lanes = ((24, f32bits, genlib.hex32, "F", 16) if n == 32
                                 else (53, f64bits, genlib.hex64, "D", 8))
    rem, grid = family_values(name, n)
    rem_pairs = [split(v, p) for v in rem]
    grid_pairs = [split(v, p) for v in grid]
    chk = CHECK[(name, n)]
    assert [bits(h) for h, _ in rem_pairs] == chk["rem"], name
    assert (bits(grid_pairs[0][0]), bits(grid_pairs[0][1])) == chk["grid0"], name
    assert grid_pairs[-1] == (1, 0) and rem_pairs[0] == (1, 0)

    def arr(vals, width):
        vals = [bits(v) for v in vals] + [0] * (width - len(vals))
        return "  {\n" + genlib.rows(vals, 8, lambda b: f"{mac}({hexf(b)})", "    ") + "  },\n"

    tname = f"{name}Tables_{'32f' if n == 32 else '64f'}"
    typ = f"CbrtSchemeTables{'32' if n == 32 else '64'}"
    return (f"alignas(64) const {typ} {tname} = {{\n"
            + arr([h for h, _ in rem_pairs], lanes) + arr([l for _, l in rem_pairs], lanes)
            + arr([h for h, _ in grid_pairs], 2 * lanes) + arr([l for _, l in grid_pairs], 2 * lanes)
            + "};\n")


def seed97():
    out = []
    for i in range(97):
        r, j = divmod(i, 32)
        y = mpmath.mpf(8) if i == 96 else mpmath.mpf(2) ** r * (1 + mpmath.mpf(j) / 32)
        v = mpmath.nint(y ** (-mpmath.mpf(1) / 3) * 256) / 256
        out.append(float(v))
    assert out[0] == 1.0 and out[1] == 0.98828125 and out[32] == 0.79296875
    assert out[64] == 0.62890625 and out[96] == 0.5
    return out


def generate():
    files = {}
    for name, path in OUT.items():
        text = (genlib.header(__file__, "(hi, lo) pairs of the remainder and grid tables")
                + "// Rows: remainder hi, remainder lo, grid hi, grid lo, zero-padded to whole registers.\n"
                + "// The includer defines F(bits) and D(bits) as the float and double with those bits.\n"
                + "// clang-format off\n"
                + table_text(name, 32) + "\n" + table_text(name, 16))
        if name == "invCbrt":
            vals = seed97()
            text += ("\n// invCbrtSeedTable97[32 r + j] = (2^r (1 + j/32))^(-1/3) to a multiple of 2^-8.\n"
                     + "alignas(64) const double invCbrtSeedTable97[97] = {\n"
                     + genlib.rows(vals, 4, lambda v: f"D({genlib.hex64(genlib.double_bits(v))}) /* {v!r} */")
                     + "};\n")
        files[path] = text
    return files


if __name__ == "__main__":
    sys.exit(genlib.main(generate))
