// The tail evaluation of the inverse complementary error function for tiny y (a table
// logarithm, a table square root and a rational function of t = sqrt(-ln y)): in double for
// the 32f routines, in double-double for the 64f routines. Each family that uses it passes its
// own copy of the tables (ErfcInv, and CdfNormInv on y = 2p).
//
// Every operation is a separately rounded double operation in the caller's mode; the library
// is compiled without contraction, and the exact-error steps of the double-double form depend
// on that.
#pragma once
#include <bit>
#include <cstdint>

#include "frame/bits.h"
#include "platform/barrier.h"
#include "vekvm.h"

namespace vekvm::erfcTail {

// The single routine's constants: the tail rational (p_i, q_i interleaved from degree 0), the
// reciprocals r_k of the sixteenths of [1, 2) and [2, 4), L_j = -ln r_j, S_k = sqrt(1/r_k).
struct Tables32 {
  double pq[14], rcp[32], ln[16], sqrt[32];
};
// The double routine's constants: 21-bit reciprocals T_i of the 256ths of [1, 2) and [2, 4),
// -ln T_j and T_i^(-1/2) as (21-bit head, tail), and the tail rational's sets: numerator A,
// numerator B, denominator A, denominator B, (hi, lo) from degree 0 and the split of the
// degree-11 hi.
struct Tables64 {
  double T[512], ln[256][2], sq[512][2], rat[4][13][2];
};

// The ends of the open domain (0, hi) of the routines (hi = 2 for ErfcInv, 1 for CdfNormInv),
// for an x that is neither NaN nor infinite: false inside; outside, true with *out and status
// set: at 0 and hi the pole, pole(x) / 0 (StatusPole), elsewhere the default NaN (StatusDomain).
template <class T, class Pole>
inline bool outsideDomain(double x, double hi, Pole pole, T* out, int& status) {
  if (x > 0.0 && x < hi) return false;
  if (x == 0.0 || x == hi) {
    *out = T(pole(x) / opaque(0.0));
    status = StatusPole;
  } else {
    *out = T(opaque(0.0) / 0.0);
    status = StatusDomain;
  }
  return true;
}

inline double withExponent(double x, int field) {
  return dbits((bitsOf(x) & 0x800fffffffffffffull) | (uint64_t(field) << 52));
}

// ---- double ------------------------------------------------------------------------------------
// Tab: pq[14] (p_i, q_i interleaved from degree 0), rcp[32], ln[16] = -ln rcp[j], sqrt[32] =
// sqrt(1/rcp[k]). Returns P(t), Q(t) and t for 0 < y < 2^-23 (y a normal double).
struct Rational32 {
  double P, Q, t;
};
template <class Tab>
inline Rational32 rational32(double y, const Tab& tb) {
  // ln y = e ln2 - ln r_j + log1p(u), u = r_j m - 1, with r_j the reciprocal of the middle of
  // the sixteenth of [1, 2) that holds m.
  const uint64_t b = bitsOf(y);
  const int e = int((b >> 52) & 0x7ff) - 1023;
  const double m = withExponent(y, 1023);
  const int j = int((b >> 48) & 15);
  const double u = tb.rcp[j] * m - 1.0;
  // -0.16684320900397767, 0.2001825695263497
  double G = dbits(0xbfc55b1e471daaddull) * u + dbits(0x3fc99f951aac2647ull);  // c5, c4
  // -0.2499999410336998
  G = G * u + dbits(0xbfcfffff815eef03ull);                                     // c3
  // 0.3333332815664372
  G = G * u + dbits(0x3fd555551dbfc1ddull);                                     // c2
  G = G * u + dbits(0xbfe0000000000000ull);                                     // c1 = -0.5
  // 0.6931471805599453
  const double lam = ((G * u) * u + u) + (double(e) * dbits(0x3fe62e42fefa39efull) + tb.ln[j]);
  // sqrt(w), w = -ln y = 2^(2H) w' with w' in [1, 4): sqrt(w') = S_k sqrt(1 + v), v = r_k w' - 1.
  const double w = -lam;
  const uint64_t bw = bitsOf(w);
  const int E = int((bw >> 52) & 0x7ff) - 1023;
  const int H = E >> 1;
  const int o = E - 2 * H;
  const double wp = withExponent(w, 1023 + o);
  const int k = 16 * o + int((bw >> 48) & 15);
  const double v = tb.rcp[k] * wp - 1.0;
  // 0.027372607860466944, -0.03908862702607046
  double R = dbits(0x3f9c07909e448b69ull) * v + dbits(0xbfa4036cad71ed67ull);  // s5, s4
  // 0.062499987435133186
  R = R * v + dbits(0x3fafffff941190d0ull);                                     // s3
  // -0.12499999263337706
  R = R * v + dbits(0xbfbfffffe05c4ffbull);                                     // s2
  R = R * v + dbits(0x3fe0000000000000ull);                                     // s1 = 0.5
  R = R * v + 1.0;
  const double t = R * (pow2(H) * tb.sqrt[k]);
  double P = tb.pq[12] * t + tb.pq[10];
  double Q = tb.pq[13] * t + tb.pq[11];
  for (int i = 4; i >= 0; --i) {
    P = P * t + tb.pq[2 * i];
    Q = Q * t + tb.pq[2 * i + 1];
  }
  return {P, Q, t};
}

// ---- double-double -----------------------------------------------------------------------------
struct Split {
  double hi, lo;
};
// Dekker's split into 26-bit halves.
inline Split split(double a) {
  const double t = a * 134217729.0;
  const double hi = t - (t - a);
  return {hi, a - hi};
}
// The top 21 significant bits of a: its product with a 21-bit table entry is exact.
inline double shortHi(double a) {
  const double t = a * 4294967297.0;
  return t - (t - a);
}
// a b - p exactly, from the splits of a and b, for p = RN(a b).
inline double prodErr(Split a, Split b, double p) {
  return (((a.hi * b.hi - p) + a.lo * b.hi) + a.hi * b.lo) + a.lo * b.lo;
}
// p + k - s exactly, for s = RN(p + k).
inline double sumErr(double p, double k, double s) {
  const double z = k - s;
  return (p + z) + (k - (s + z));
}

struct DD {
  double hi, lo;
};

// Degree-11 polynomial on (u.hi, u.lo); c[0..11] = (hi, lo) from degree 0, c[12] the split of
// c[11].hi. The low part is carried unnormalised.
inline DD horner11(DD u, Split us, const double (*c)[2]) {
  DD A{c[11][0], c[11][1]};
  Split as{c[12][0], c[12][1]};
  for (int d = 10; d >= 0; --d) {
    const double p = u.hi * A.hi;
    const double s = p + c[d][0];
    const double lo = sumErr(p, c[d][0], s) +
                      ((prodErr(us, as, p) + ((u.lo * A.hi) + (u.hi * A.lo))) + c[d][1]);
    A = {s, lo};
    as = split(A.hi);
  }
  return A;
}

// The double-double quotient n / D, before its final rounding: the result is q + rest.
struct Quot {
  double q, rest;
};
inline Quot quotient(DD n, DD D) {
  const double r = 1.0 / D.hi;
  const Split rs = split(r);
  const double q = n.hi * r;
  const double dr = D.hi * r;
  const double delta = (dr - 1.0) + (prodErr(split(D.hi), rs, dr) + D.lo * r);
  const double rest = (prodErr(split(n.hi), rs, q) + n.hi * ((-r) * delta)) + n.lo * r;
  return {q, rest};
}

// Tab: T[512], ln[256][2], sq[512][2], rat[4][13][2] (numerator A, numerator B, denominator A,
// denominator B). For 0 < y < 2^-34 and the sign sigma, the quotient sigma t N(t) / D(t),
// t = sqrt(-ln y), before its final rounding.
template <class Tab>
inline Quot quotient64(double y, double sigma, const Tab& tb) {
  const uint64_t yb = bitsOf(y);
  const bool setB = ((yb >> 52) & 0x7ff) < 970;  // y < 2^-53
  // ln y = E ln2 - ln T_j + log1p(r), r = m T_j - 1 in two parts (r_h exact).
  int E;
  double m;
  if (((yb >> 52) & 0x7ff) == 0) {
    const double y1 = withExponent(y, 1023) - 1.0;  // y 2^1022, normal
    E = int((bitsOf(y1) >> 52) & 0x7ff) - 2045;
    m = withExponent(y1, 1023);
  } else {
    E = int((yb >> 52) & 0x7ff) - 1023;
    m = withExponent(y, 1023);
  }
  const int j = int((bitsOf(m) >> 44) & 0xff);
  const double T = tb.T[j];
  const double mh = shortHi(m);
  const double ml = m - mh;
  const double rh = mh * T - 1.0;  // exact
  const double rl = ml * T;
  const double r = rh + rl;
  // -0.5, 0.3333333333324441, -0.24999999999898867, 0.20000075610333154
  const double g1 = dbits(0xbfe0000000000000ull), g2 = dbits(0x3fd55555555516c2ull),
               g3 = dbits(0xbfcfffffffff71abull), g4 = dbits(0x3fc9999ff151cd6bull),
               g5 = dbits(0xbfc5555b76ad7fa4ull);  // -0.16666739744959813
  const double r2 = r * r;
  const double G = r2 * (r2 * (((r * g5 + g4) * r) + g3) + (r * g2 + g1));
  const double Ed = double(E);
  // 0.6931471824645996
  const double A0 = Ed * dbits(0x3fe62e4300000000ull) + tb.ln[j][0];  // both operations exact
  const double rs = shortHi(r);
  const double H = A0 + rs;
  // -1.904654299957768e-09
  const double Lsum = (rs + (A0 - H)) +
                      ((Ed * dbits(0xbe205c610ca86c39ull) + tb.ln[j][1]) + (((r - rs) + ((rh - r) + rl)) + G));
  // sqrt(-ln y) = 2^h T_i^(-1/2) sqrt(1 + rho), v = -(H + L) 2^(-2h) in [1, 4), rho = v T_i - 1.
  const int e = int((bitsOf(H) >> 52) & 0x7ff) - 1023;
  const int h = e >> 1;
  const int i = 256 * (e - 2 * h) + int((bitsOf(H) >> 44) & 0xff);
  const double Ti = tb.T[i];
  const double sc = pow2(-2 * h);
  const double vh = -H * sc;
  const double vl = -Lsum * sc;
  const double vs = shortHi(vh + vl);
  const double vr = (vh - vs) + vl;
  const double vrs = shortHi(vr);
  const double q0 = vs * Ti - 1.0;  // exact
  const double q = q0 + vrs * Ti;
  const double qh = shortHi(q);
  const double rho = q + (vr - vrs) * Ti;
  const double ql = (q - qh) + (((q0 - q) + vrs * Ti) + (vr - vrs) * Ti);
  // -0.125, 0.0624999999998801, -0.03906249999966747, 0.02734384119507581
  const double s1 = dbits(0xbfc0000000000000ull), s2 = dbits(0x3fafffffffffbc81ull),
               s3 = dbits(0xbfa3ffffffff44cdull), s4 = dbits(0x3f9c00061eb82f5cull),
               s5 = dbits(0xbf95000812c497d6ull);  // -0.020507932801727545
  const double Sig = (rho * rho) * ((((rho * s5) + s4) * rho) + s3) + ((rho * s2) + s1);
  const double ph = pow2(h), ph1 = pow2(h - 1);
  const double Z = (Sig * rho) * ph;
  const double Zs = shortHi(Z);
  const double B = qh * ph1 + ph;  // exact
  const double U = qh * Zs + B;
  const double Us = shortHi(U);
  const double R = ((B - U) + qh * Zs) + ((((ph - B) + qh * ph1) + ql * ph1) + ((ql * Zs) + rho * (Z - Zs)));
  const double t0 = Us * tb.sq[i][0];  // exact
  const double tRest = (((U - Us) + R) * tb.sq[i][0]) + ((U + R) * tb.sq[i][1]);
  const double tHi = t0 + tRest;
  const double tLo = (t0 - tHi) + tRest;
  // t N(t) / D(t).
  const DD t{tHi, tLo};
  const Split ts = split(tHi);
  const DD N = horner11(t, ts, tb.rat[setB ? 1 : 0]);
  const DD D = horner11(t, ts, tb.rat[setB ? 3 : 2]);
  const double p0 = tHi * N.hi;
  const DD n{sigma * p0, sigma * (prodErr(ts, split(N.hi), p0) + ((tLo * N.hi) + (tHi * N.lo)))};
  return quotient(n, D);
}

}  // namespace vekvm::erfcTail
