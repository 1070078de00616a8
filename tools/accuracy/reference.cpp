/*
 * Supplies high-precision reference results by looking up a function name in one of two tables,
 * real or complex, and returning a pointer to a routine that computes it with MPFR or MPC. The
 * routines share one signature: an array of outputs, an array of inputs and a rounding mode. Thin
 * templates adapt library calls to it, and hand-written routines cover what takes several steps or
 * returns two values. Working precision comes from the operands themselves, so a caller must
 * initialise the outputs at the target precision before the call.
 */
#include "reference.h"

#include <mpc.h>

#include <cstring>
#include <map>

#include "../../tests/erfinv/erfinv_reference.h"  // Newton inverses of mpfr_erf / mpfr_erfc

namespace vka {
namespace {

// ---- real: one MPFR operation
template <int (*F)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
void un(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) { F(o[0], i[0], r); }
// Argument order is the library's: sub is i[0] - i[1], div is i[0] / i[1], and atan2 takes y in
// i[0] and x in i[1].
template <int (*F)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t)>
void bin(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) { F(o[0], i[0], i[1], r); }
template <int (*F)(mpfr_ptr, mpfr_srcptr)>
void unNoRnd(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t) { F(o[0], i[0]); }

// mpfr_floor etc. are macros around mpfr_rint; wrap them as functions.
int floorF(mpfr_ptr o, mpfr_srcptr x) { return mpfr_floor(o, x); }
int ceilF(mpfr_ptr o, mpfr_srcptr x) { return mpfr_ceil(o, x); }
int truncF(mpfr_ptr o, mpfr_srcptr x) { return mpfr_trunc(o, x); }
int roundF(mpfr_ptr o, mpfr_srcptr x) { return mpfr_round(o, x); }
int absF(mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { return mpfr_abs(o, x, r); }
// A zero input gives an infinity with the sign of that zero.
int invF(mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { return mpfr_ui_div(o, 1, x, r); }
int cbrtF(mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { return mpfr_cbrt(o, x, r); }
int atan2F(mpfr_ptr o, mpfr_srcptr y, mpfr_srcptr x, mpfr_rnd_t r) { return mpfr_atan2(o, y, x, r); }

// Unlike roundF, this follows the mode: 2.5 becomes 2 to nearest but 3 upward, hence the third
// flag on its table entry.
void rintR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) { mpfr_rint(o[0], i[0], r); }
// The integer part goes to o[0] and the fraction to o[1], so 2.75 gives 2 and 0.75.
void modfR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) { mpfr_modf(o[0], o[1], i[0], r); }
void sincosR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) { mpfr_sin_cos(o[0], o[1], i[0], r); }

// ---- real: composed in extra precision (not correctly rounded at the target precision by
// construction; the caller rounds a much wider result, see accuracy.cpp)
struct Wide {
  mpfr_t t, u;
  // Scratch values get 64 bits more than the target, for example 117 for a 53-bit result. The cast
  // matters: the variadic list must end in a null pointer, not an int 0.
  explicit Wide(mpfr_prec_t p) { mpfr_inits2(p + 64, t, u, (mpfr_ptr)0); }
  ~Wide() { mpfr_clears(t, u, (mpfr_ptr)0); }
};
// The intermediate is rounded to nearest and only the last operation uses r, a pattern the next
// routines share. For 8 the cube root is 2 and the result 0.5.
void invcbrtR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) {
  Wide w(mpfr_get_prec(o[0]));
  mpfr_cbrt(w.t, i[0], MPFR_RNDN);
  mpfr_ui_div(o[0], 1, w.t, r);
}
// Taking the root before squaring keeps negative inputs valid: -8 gives -2, then 4.
void pow2o3R(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) {
  Wide w(mpfr_get_prec(o[0]));
  mpfr_cbrt(w.t, i[0], MPFR_RNDN);
  mpfr_sqr(o[0], w.t, r);
}
// Computed as sqrt(x) * x, so 4 gives 2 * 4 = 8 and a negative input gives NaN.
void pow3o2R(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) {
  Wide w(mpfr_get_prec(o[0]));
  mpfr_sqrt(w.t, i[0], MPFR_RNDN);
  mpfr_mul(o[0], w.t, i[0], r);
}
// Using erfc keeps the lower tail accurate: for a very negative x its argument is large and
// positive, and the tiny result comes out directly instead of as a difference of nearly equal
// numbers.
void cdfnormR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) {
  // Phi(x) = erfc(-x / sqrt 2) / 2
  Wide w(mpfr_get_prec(o[0]));
  mpfr_sqrt_ui(w.u, 2, MPFR_RNDN);
  mpfr_div(w.t, i[0], w.u, MPFR_RNDN);
  mpfr_neg(w.t, w.t, MPFR_RNDN);
  mpfr_erfc(w.t, w.t, MPFR_RNDN);
  // Halving only changes the exponent, so the rounding here is the one from the wide value to the
  // target precision.
  mpfr_div_2ui(o[0], w.t, 1, r);
}

// The inverse error functions: Newton's method on mpfr_erf / mpfr_erfc carried 24 bits beyond
// the target precision, then rounded once in the requested mode.
void erfinvR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) { erfinvref::erfinv(o[0], i[0], r); }
void erfcinvR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) { erfinvref::erfcinv(o[0], i[0], r); }
void cdfnorminvR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) { erfinvref::cdfnorminv(o[0], i[0], r); }

// ---- complex: one MPC operation on components
struct Cx {
  // Operands use the input precision, so loading them is exact; the result uses the output
  // precision, so the MPC operation itself does the rounding.
  mpc_t a, b, c;
  Cx(mpfr_prec_t pin, mpfr_prec_t pout) {
    mpc_init2(a, pin);
    mpc_init2(b, pin);
    mpc_init2(c, pout);
  }
  ~Cx() { mpc_clear(a); mpc_clear(b); mpc_clear(c); }
  // Exactness relies on o[1] having the precision of o[0], from which c was sized.
  void out(mpfr_ptr* o) {
    mpfr_set(o[0], mpc_realref(c), MPFR_RNDN);  // same precision: exact
    mpfr_set(o[1], mpc_imagref(c), MPFR_RNDN);
  }
};
// The first component stands for all of them; a wider later one would be rounded on loading.
mpfr_prec_t inPrec(mpfr_ptr* i) { return mpfr_get_prec(i[0]); }

template <int (*F)(mpc_ptr, mpc_srcptr, mpc_rnd_t)>
void cun(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) {
  Cx x(inPrec(i), mpfr_get_prec(o[0]));
  mpc_set_fr_fr(x.a, i[0], i[1], MPC_RNDNN);
  F(x.c, x.a, MPC_RND(r, r));
  x.out(o);
}
// The first operand is i[0], i[1] and the second i[2], i[3], each as real then imaginary part.
template <int (*F)(mpc_ptr, mpc_srcptr, mpc_srcptr, mpc_rnd_t)>
void cbin(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) {
  Cx x(inPrec(i), mpfr_get_prec(o[0]));
  mpc_set_fr_fr(x.a, i[0], i[1], MPC_RNDNN);
  mpc_set_fr_fr(x.b, i[2], i[3], MPC_RNDNN);
  F(x.c, x.a, x.b, MPC_RND(r, r));
  x.out(o);
}
int mpcConj(mpc_ptr c, mpc_srcptr a, mpc_rnd_t r) { return mpc_conj(c, a, r); }
// Computes a * conj(b): (1+2i) and (3+4i) give (1+2i)(3-4i) = 11+2i. The temporary copies the
// precision of each part of b, leaving the product as the only rounding.
int mpcMulByConj(mpc_ptr c, mpc_srcptr a, mpc_srcptr b, mpc_rnd_t r) {
  mpc_t cb;
  mpc_init3(cb, mpfr_get_prec(mpc_realref(b)), mpfr_get_prec(mpc_imagref(b)));
  mpc_conj(cb, b, MPC_RNDNN);  // exact
  int inex = mpc_mul(c, a, cb, r);
  mpc_clear(cb);
  return inex;
}
// The result is real, so it is written straight to o[0] and o[1] is not touched.
void cabsR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) {
  Cx x(inPrec(i), mpfr_get_prec(o[0]));
  mpc_set_fr_fr(x.a, i[0], i[1], MPC_RNDNN);
  mpc_abs(o[0], x.a, r);
}
// On the negative real axis the sign of a zero imaginary part chooses between +pi and -pi, so
// signed zeros must survive loading.
void cargR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) {
  Cx x(inPrec(i), mpfr_get_prec(o[0]));
  mpc_set_fr_fr(x.a, i[0], i[1], MPC_RNDNN);
  mpc_arg(o[0], x.a, r);
}
// Takes one real angle. The outputs are swapped relative to sincosR because the cosine is the real
// part and belongs in o[0].
void cisR(mpfr_ptr* o, mpfr_ptr* i, mpfr_rnd_t r) { mpfr_sin_cos(o[1], o[0], i[0], r); }

}  // namespace

// The tables are built once, on the first call. A name may be in both with different routines, as
// abs is, or in one only: erf with cplx set returns a default Reference, whose fn is null, so test
// fn before calling it.
Reference findReference(const std::string& name, bool cplx) {
  // The flags after the routine are correctlyRounded and modal; routines that go through wider
  // intermediates must carry false in the first.
  static const std::map<std::string, Reference> real = {
      {"abs", {un<absF>, true}},       {"acos", {un<mpfr_acos>, true}},
      {"acosh", {un<mpfr_acosh>, true}}, {"asin", {un<mpfr_asin>, true}},
      {"asinh", {un<mpfr_asinh>, true}}, {"atan", {un<mpfr_atan>, true}},
      {"atanh", {un<mpfr_atanh>, true}}, {"cbrt", {un<cbrtF>, true}},
      {"cos", {un<mpfr_cos>, true}},   {"cosh", {un<mpfr_cosh>, true}},
      {"erf", {un<mpfr_erf>, true}},   {"erfc", {un<mpfr_erfc>, true}},
      {"exp", {un<mpfr_exp>, true}},   {"expm1", {un<mpfr_expm1>, true}},
      {"frac", {un<mpfr_frac>, true}}, {"inv", {un<invF>, true}},
      {"invsqrt", {un<mpfr_rec_sqrt>, true}}, {"log", {un<mpfr_log>, true}},
      {"log10", {un<mpfr_log10>, true}}, {"log1p", {un<mpfr_log1p>, true}},
      {"sin", {un<mpfr_sin>, true}},   {"sinh", {un<mpfr_sinh>, true}},
      {"sqr", {un<mpfr_sqr>, true}},   {"sqrt", {un<mpfr_sqrt>, true}},
      {"tan", {un<mpfr_tan>, true}},   {"tanh", {un<mpfr_tanh>, true}},
      {"floor", {unNoRnd<floorF>, true}}, {"ceil", {unNoRnd<ceilF>, true}},
      {"trunc", {unNoRnd<truncF>, true}}, {"round", {unNoRnd<roundF>, true}},
      {"rint", {rintR, true, true}},
      {"add", {bin<mpfr_add>, true}},  {"sub", {bin<mpfr_sub>, true}},
      {"mul", {bin<mpfr_mul>, true}},  {"div", {bin<mpfr_div>, true}},
      {"atan2", {bin<atan2F>, true}},  {"hypot", {bin<mpfr_hypot>, true}},
      {"pow", {bin<mpfr_pow>, true}},
      {"modf", {modfR, true}},         {"sincos", {sincosR, true}},
      {"invcbrt", {invcbrtR, false}},  {"pow2o3", {pow2o3R, false}},
      {"pow3o2", {pow3o2R, false}},    {"cdfnorm", {cdfnormR, false}},
      {"erfinv", {erfinvR, false}},    {"erfcinv", {erfcinvR, false}},
      {"cdfnorminv", {cdfnorminvR, false}},
  };
  static const std::map<std::string, Reference> complex = {
      {"add", {cbin<mpc_add>, true}},  {"sub", {cbin<mpc_sub>, true}},
      {"mul", {cbin<mpc_mul>, true}},  {"div", {cbin<mpc_div>, true}},
      {"mulbyconj", {cbin<mpcMulByConj>, true}}, {"pow", {cbin<mpc_pow>, true}},
      {"conj", {cun<mpcConj>, true}},  {"exp", {cun<mpc_exp>, true}},
      {"log", {cun<mpc_log>, true}},   {"log10", {cun<mpc_log10>, true}},
      {"sqrt", {cun<mpc_sqrt>, true}}, {"sin", {cun<mpc_sin>, true}},
      {"cos", {cun<mpc_cos>, true}},   {"tan", {cun<mpc_tan>, true}},
      {"sinh", {cun<mpc_sinh>, true}}, {"cosh", {cun<mpc_cosh>, true}},
      {"tanh", {cun<mpc_tanh>, true}}, {"asin", {cun<mpc_asin>, true}},
      {"acos", {cun<mpc_acos>, true}}, {"atan", {cun<mpc_atan>, true}},
      {"asinh", {cun<mpc_asinh>, true}}, {"acosh", {cun<mpc_acosh>, true}},
      {"atanh", {cun<mpc_atanh>, true}},
      {"abs", {cabsR, true}},          {"arg", {cargR, true}},
      {"cis", {cisR, true}},
  };
  const auto& m = cplx ? complex : real;
  auto it = m.find(name);
  return it == m.end() ? Reference{} : it->second;
}

}  // namespace vka
