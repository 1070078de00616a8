// vekVM from C++ on std::complex<float> arrays. std::complex<float> is laid out as two floats,
// real part first, exactly as vek32fc, so its arrays pass to the complex functions as they are.
//     c++ complex.cpp $(pkg-config --cflags --libs vekvm)
#include <complex>
#include <cstdio>
#include <vector>

#include <vekvm.h>

namespace {

const vek32fc* in(const std::vector<std::complex<float>>& v) {
  return reinterpret_cast<const vek32fc*>(v.data());
}
vek32fc* out(std::vector<std::complex<float>>& v) { return reinterpret_cast<vek32fc*>(v.data()); }

}  // namespace

int main() {
  const std::vector<std::complex<float>> a = {{1, 2}, {0, 1}, {3, -4}};
  const std::vector<std::complex<float>> b = {{2, 0}, {0, 1}, {3, 4}};
  const int n = static_cast<int>(a.size());

  std::vector<std::complex<float>> product(a.size()), e(a.size());
  std::vector<float> magnitude(a.size());
  int status = veksMul_32fc_A24(in(a), in(b), out(product), n);
  status |= veksAbs_32fc_A24(in(a), magnitude.data(), n);
  status |= veksExp_32fc_A24(in(a), out(e), n);

  for (int i = 0; i < n; ++i) {
    std::printf("a = %g%+gi: a*b = %g%+gi, |a| = %g, exp(a) = %.6g%+.6gi\n", a[i].real(),
                a[i].imag(), product[i].real(), product[i].imag(), magnitude[i], e[i].real(),
                e[i].imag());
  }
  std::printf("status %d\n", status);
  return status == 0 ? 0 : 1;
}
