// MPFR / MPC references of the families, by the names bench/families.txt gives them (ref=, cref=).
#pragma once
#include <mpfr.h>

#include <string>

namespace vka {

// out / in are the real components: complex operands as (re, im), sources in argument order,
// then the scalar operand of Powx. The result is rounded to the precision of out[0] in `rnd`.
using RefFn = void (*)(mpfr_ptr* out, mpfr_ptr* in, mpfr_rnd_t rnd);

struct Reference {
  RefFn fn = nullptr;
  bool correctlyRounded = false;  // one MPFR/MPC operation: correct at any target precision
  bool modal = false;             // the exact result itself depends on the rounding mode (rint)
};

// A null fn when the name is unknown.
Reference findReference(const std::string& name, bool complexTypes);

}  // namespace vka
