// The names the export list gives: which exports a group has, in byte order, and their names.
// Shared by the tables (frame/dispatch.cpp) and the load-time binding (frame/bind.cpp).
#pragma once

#define VEKVM_IF_0(...)
#define VEKVM_IF_1(...) __VA_ARGS__
#define VEKVM_IF_(b, ...) VEKVM_IF_##b(__VA_ARGS__)
#define VEKVM_IF(b, ...) VEKVM_IF_(b, __VA_ARGS__)
#define VEKVM_IF_BUILT(Fam, T, ...) VEKVM_IF(VEKVM_BUILT_##Fam##_##T, __VA_ARGS__)

// Classes of slots 0, 1, 2 by element type.
#define VEKVM_CLS_32f_0 A21
#define VEKVM_CLS_32f_1 A24
#define VEKVM_CLS_32f_2 A11
#define VEKVM_CLS_32fc_0 A21
#define VEKVM_CLS_32fc_1 A24
#define VEKVM_CLS_32fc_2 A11
#define VEKVM_CLS_64f_0 A50
#define VEKVM_CLS_64f_1 A53
#define VEKVM_CLS_64f_2 A26
#define VEKVM_CLS_64fc_0 A50
#define VEKVM_CLS_64fc_1 A53
#define VEKVM_CLS_64fc_2 A26
#define VEKVM_CAT3_(a, b, c) a##b##c
#define VEKVM_CAT3(a, b, c) VEKVM_CAT3_(a, b, c)
#define VEKVM_NAME_(Fam, T, C) veks##Fam##_##T##_##C
#define VEKVM_NAME(Fam, T, C) VEKVM_NAME_(Fam, T, C)
#define VEKVM_CNAME(Fam, T, s) VEKVM_NAME(Fam, T, VEKVM_CAT3(VEKVM_CLS_, T, _##s))
#define VEKVM_STR_(x) #x
#define VEKVM_STR(x) VEKVM_STR_(x)

// Exports of a group, in byte order of their names: X(name, slot, via) with via STUB or FWD.
#define VEKVM_EXPORTS_ALL(X, Fam, T, shape) \
  X(VEKVM_CNAME(Fam, T, 2), Fam, T, shape, 2, STUB) \
  X(VEKVM_CNAME(Fam, T, 0), Fam, T, shape, 0, STUB) \
  X(VEKVM_CNAME(Fam, T, 1), Fam, T, shape, 1, STUB)
#define VEKVM_EXPORTS_FWD(X, Fam, T, shape) \
  X(VEKVM_CNAME(Fam, T, 2), Fam, T, shape, 2, FWD) \
  X(VEKVM_CNAME(Fam, T, 0), Fam, T, shape, 0, FWD) \
  X(VEKVM_CNAME(Fam, T, 1), Fam, T, shape, 1, FWD)
#define VEKVM_EXPORTS_MID(X, Fam, T, shape) X(VEKVM_CNAME(Fam, T, 1), Fam, T, shape, 1, STUB)
#define VEKVM_EXPORTS_BARE(X, Fam, T, shape) X(veks##Fam##_##T, Fam, T, shape, 1, STUB)
