"""Check the bit-pattern constants of the library sources against the values their comments give.

A constant is a hexadecimal literal of 8 digits (a float) or 16 digits (a double) in the code part
of a line, or an x87 extended number written X(sign and exponent, significand). Where the line's comment starts with a value (a decimal, a hexadecimal float, a power
of two, or a small expression of them such as `1.5*2^52` or `2^47 + 1`, optionally after a
coefficient's label such as `c3`), the value rounded to the constant's format must give the constant's bits;
with several constants on a line, a comment holding as many values separated by commas pairs
them in order. A comment that calls its value approximate ("about", "~") makes no claim. An
8-digit pattern may also stand for the upper word of a double (the range tests on upper words).

    check_constants.py            fail on any pair that disagrees
    check_constants.py --bare     also list the constants without a value (masks and small
                                  integers aside), per file
    check_constants.py --strict   fail on those too, outside src/platform/ (whose series
                                  coefficients carry their formulas, ln2^k/k!)
"""
import glob
import os
import re
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

HEX = re.compile(r"(?<![\w.])0x([0-9a-fA-F]{16}|[0-9a-fA-F]{8})(?:u|ull|ul|ll|l)?(?![\w.])", re.I)
APPROX = re.compile(r"^(about|approximately|roughly|near|nearly|just|~)\b", re.I)


EXT = re.compile(r"\bX\(0x([0-9a-fA-F]{4}),\s*(?:0x([0-9a-fA-F]{16})u?|(kIntBit))\)")


def patterns(code):
    """The constants of a line's code, in order: 8 or 16 hex digits, or "X" + 4 + 16 digits for
    an x87 extended number written X(sign and exponent, significand)."""
    found = [(m.start(), "X" + m.group(1) + (m.group(2) or "8000000000000000")) for m in EXT.finditer(code)]
    rest = EXT.sub(lambda m: " " * len(m.group(0)), code)
    found += [(m.start(), m.group(1)) for m in HEX.finditer(rest)]
    return [d for _, d in sorted(found)]


def decode(digits):
    """The exact value of a float (8 hex digits), double (16) or extended ("X" + 20) bit pattern;
    None for Inf/NaN."""
    if digits.startswith("X"):
        se, m = int(digits[1:5], 16), int(digits[5:], 16)
        e = se & 0x7FFF
        if e == 0x7FFF:
            return None
        mag = Fraction(m) * Fraction(2) ** (max(e, 1) - 16383 - 63)
        return -mag if se >> 15 else mag
    v = int(digits, 16)
    if len(digits) == 8:
        sign, exp, frac, ebits, fbits = v >> 31, (v >> 23) & 0xFF, v & 0x7FFFFF, 8, 23
    else:
        sign, exp, frac, ebits, fbits = v >> 63, (v >> 52) & 0x7FF, v & 0xFFFFFFFFFFFFF, 11, 52
    bias = (1 << (ebits - 1)) - 1
    if exp == (1 << ebits) - 1:
        return None
    if exp == 0:
        mag = Fraction(frac, 1 << fbits) * Fraction(2) ** (1 - bias)
    else:
        mag = (1 + Fraction(frac, 1 << fbits)) * Fraction(2) ** (exp - bias)
    return -mag if sign else mag


def round_to(value, digits):
    """value rounded to nearest-even in the format of the pattern; returns the exact result."""
    fbits, emin, emax = {8: (23, -126, 127), 16: (52, -1022, 1023), 21: (63, -16382, 16383)}[len(digits)]
    if value == 0:
        return Fraction(0)
    sign = -1 if value < 0 else 1
    a = abs(value)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    e = max(e, emin)
    ulp = Fraction(2) ** (e - fbits)
    q, r = divmod(a / ulp, 1)
    q = int(q)
    if r > Fraction(1, 2) or (r == Fraction(1, 2) and q % 2 == 1):
        q += 1
    if e > emax:
        return None
    return sign * q * ulp


class Parser:
    """value := term {(+|-) term}; term := factor {(*|/) factor}; factor := [-] atom [^ int];
    atom := number | (value). Parses the longest prefix that ends at a separator."""

    NUM = re.compile(r"0x[0-9a-f]+(?:\.[0-9a-f]*)?p[-+]?\d+|\d+(?:\.\d*)?(?:e[-+]?\d+)?f?|\.\d+(?:e[-+]?\d+)?f?",
                     re.I)

    def __init__(self, text):
        self.s = text
        self.i = 0

    def ws(self):
        while self.i < len(self.s) and self.s[self.i] == " ":
            self.i += 1

    def peek(self):
        self.ws()
        return self.s[self.i] if self.i < len(self.s) else ""

    def value(self):
        v = self.term()
        while self.peek() in ("+", "-") and self.peek():
            save = self.i
            op = self.s[self.i]
            self.i += 1
            try:
                w = self.term()
            except ValueError:
                self.i = save
                break
            v = v + w if op == "+" else v - w
        return v

    def term(self):
        v = self.factor()
        while self.peek() in ("*", "/") and self.peek():
            save = self.i
            op = self.s[self.i]
            self.i += 1
            try:
                w = self.factor()
            except ValueError:
                self.i = save
                break
            if op == "/" and w == 0:
                raise ValueError("division by zero")
            v = v * w if op == "*" else v / w
        return v

    def factor(self):
        neg = False
        if self.peek() == "-":
            neg = True
            self.i += 1
        elif self.peek() == "+":
            self.i += 1
        if self.peek() == "(":
            self.i += 1
            v = self.value()
            if self.peek() != ")":
                raise ValueError("unclosed")
            self.i += 1
        else:
            self.ws()
            m = self.NUM.match(self.s, self.i)
            if not m:
                raise ValueError("no number")
            self.i = m.end()
            tok = m.group(0).rstrip("fF") if not m.group(0).lower().startswith("0x") else m.group(0)
            if tok.lower().startswith("0x"):
                v = Fraction(float.fromhex(tok))
            else:
                v = Fraction(tok)
        if self.i < len(self.s) and self.s[self.i] == "^":
            m = re.compile(r"\^(-?\d+)").match(self.s, self.i)
            if not m:
                raise ValueError("bad power")
            self.i = m.end()
            v = v ** int(m.group(1))
        return -v if neg else v


def leading_values(comment):
    """The values a comment starts with, or None when it claims none."""
    text = comment.strip()
    if APPROX.match(text):
        return None
    label = re.match(r"^[A-Za-z]\d{0,2} (?=[-+(.\d])", text)
    if label:
        text = text[label.end():]
    values = []
    while True:
        p = Parser(text)
        try:
            v = p.value()
        except (ValueError, ZeroDivisionError, OverflowError):
            return values or None
        rest = text[p.i:]
        # The value ends at the end, at punctuation, or before words (not an operator or a name
        # glued to it, such as "64/ln2" or "2^471.25").
        if rest and not re.match(r"^(\s*$|\s*[:,;)=]|\s+[^\s*/^+\-.\d]|\s+[-+]\s*[^\d\s(.])", rest):
            return values or None
        if re.match(r"^\s*[-+]\s*[^\d\s(.]", rest) and not rest.strip().startswith(("-", "+")):
            return values or None
        values.append(v)
        m = re.match(r"^\s*,\s*", rest)
        if not m:
            return values
        text = rest[m.end():]


def readings(digits):
    """The values a pattern can stand for: the float or double it encodes and, for 8 digits, also
    the double whose upper word it is (the range tests on upper words)."""
    out = [decode(digits)]
    if len(digits) == 8:
        out.append(decode(digits + "00000000"))
    return [v for v in out if v is not None]


def agrees(digits, value):
    """Whether value stands for the pattern: rounded to its format it gives the pattern's value.
    An 8-digit pattern may be read as an upper word too. An extended constant's comment may give
    its value to double precision only (a relative difference below 2^-52)."""
    if digits.startswith("X"):
        have = decode(digits)
        if have is None:
            return False
        return round_to(value, digits) == have or (have != 0 and abs(have - value) < abs(have) * Fraction(1, 2**52))
    for d in [digits] if len(digits) == 16 else [digits, digits + "0" * 8]:
        have = decode(d)
        if have is not None and round_to(value, d) == have:
            return True
    return False


def mentioned(digits, text):
    """Whether some number in text stands for the constant's value."""
    if not readings(digits):
        return True
    for m in re.finditer(r"-?(?:0x[0-9a-f.]+p[-+]?\d+|\d+\.\d*(?:e[-+]?\d+)?|\d+e[-+]?\d+|\d+)", text, re.I):
        tok = m.group(0)
        try:
            v = Fraction(float.fromhex(tok)) if "x" in tok.lower() else Fraction(tok)
        except (ValueError, ZeroDivisionError):
            continue
        if agrees(digits, v):
            return True
    for m in re.finditer(r"(-?)(?:(\d+(?:\.\d+)?) ?\* ?)?2\^\(?(-?\d+)\)?", text):
        v = Fraction(m.group(2) or 1) * Fraction(2) ** int(m.group(3))
        if agrees(digits, -v if m.group(1) else v):
            return True
    return False


def above(lines, no):
    """The comments around line no: the comment lines right above it, those on the other lines of
    its statement and those right above the statement."""
    def block(i):  # comment lines directly above index i
        out = []
        while i > 0 and lines[i - 1].strip().startswith("//"):
            i -= 1
            out.append(lines[i].strip()[2:])
        return out
    i = no - 1
    text = block(i)
    while i > 0:
        prev = lines[i - 1].strip()
        if not prev.startswith("//"):
            prev = code_and_comment(prev)[0].strip()
        if not prev or prev.startswith(("//", "#")) or prev.endswith((";", "{", "}")):
            break
        i -= 1
        code, comment = code_and_comment(lines[i])
        text.append(comment or "")
    text += block(i)
    j = no - 1  # and the comments of the statement's further lines
    while j + 1 < len(lines):
        code = code_and_comment(lines[j])[0].strip()
        if not code or code.startswith("#") or code.endswith((";", "{", "}")):
            break
        j += 1
        text.append(code_and_comment(lines[j])[1] or "")
    return " ".join(text)


def code_and_comment(line):
    at = line.find("//")
    if at < 0:
        return line, None
    return line[:at], line[at + 2:]


def mask_like(digits):
    if digits.startswith("X"):
        return False
    v = int(digits, 16)
    if v == 0:
        return True
    width = len(digits) * 4
    for w in (v, v ^ ((1 << width) - 1)):
        if w == 0:
            return True
        low = w & -w
        if ((w // low) + 1) & (w // low) == 0:  # one contiguous run of ones
            return True
    return v < 0x10000  # a small integer


def sources():
    for ext in ("cpp", "h"):
        yield from glob.glob(os.path.join(REPO, "src", "**", f"*.{ext}"), recursive=True)


def main(argv):
    strict = "--strict" in argv
    bare_report = "--bare" in argv or strict
    bad = checked = 0
    bare = {}
    for path in sorted(sources()):
        rel = os.path.relpath(path, REPO)
        with open(path) as f:
            lines = f.read().split("\n")
        for no, line in enumerate(lines, 1):
            code, comment = code_and_comment(line)
            pats = patterns(code)
            if not pats:
                continue
            values = leading_values(comment) if comment is not None else None
            if values and (len(values) == len(pats) or (len(pats) > 1 and len(set(pats)) == 1)):
                if len(values) != len(pats):
                    values = values[:1] * len(pats)
                for digits, v in zip(pats, values):
                    checked += 1
                    have = decode(digits)
                    if not agrees(digits, v):
                        bad += 1
                        print(f"DISAGREE: {rel}:{no}: 0x{digits} is {float(have) if have is not None else 'Inf/NaN'!r}"
                              f", the comment says {float(v)!r}")
            else:
                # Bare unless the value stands somewhere in the line's comment, or in the comment
                # lines above it or above its statement (a polynomial's coefficients listed over
                # the statement that evaluates it).
                near = (comment or "") + " " + above(lines, no)
                for digits in pats:
                    if not mask_like(digits) and not mentioned(digits, near):
                        bare.setdefault(rel, []).append(no)
    if bare_report:
        for rel, nos in sorted(bare.items()):
            print(f"bare: {rel}: {len(nos)} (lines {', '.join(map(str, nos[:12]))}{' ...' if len(nos) > 12 else ''})")
    print(f"{checked - bad} constants agree with their comments, {bad} disagree")
    if strict:
        lacking = sum(len(nos) for rel, nos in bare.items() if not rel.startswith("src/platform/"))
        print(f"{lacking} constants outside src/platform/ without their value")
        bad += lacking
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
