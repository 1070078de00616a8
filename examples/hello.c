/* vekVM linked directly, the way a C program uses an installed library:
 *     cc hello.c $(pkg-config --cflags --libs vekvm)
 * Square roots of a float array and the status of the call. */
#include <stdio.h>

#include <vekvm.h>

int main(void) {
  const LibVersionRecord* v = vekvmGetLibVersion();
  printf("vekVM %d.%d.%d\n", v->versionMajor, v->versionMinor, v->versionUpdate);

  const float x[5] = {4.0f, 2.0f, 0.25f, -1.0f, 1e30f};
  float y[5];
  int status = veksSqrt_32f_A24(x, y, 5);
  for (int i = 0; i < 5; ++i) printf("sqrt(%g) = %g\n", x[i], y[i]);
  /* 19 (StatusDomain): -1 is outside the domain; its result is the default NaN, which has the
   * sign bit set and so prints as -nan. Every other element is computed as usual. */
  printf("status %d\n", status);
  return status == StatusDomain ? 0 : 1;
}
