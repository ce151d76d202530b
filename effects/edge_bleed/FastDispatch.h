#pragma once
// Run-time choice among the instruction-set versions of a fast-path function written with
// Highway: a *_fast.cpp includes itself once per target (hwy/foreach_target.h), which defines
// the function in namespaces N_AVX3, N_AVX2, ... and in the baseline target's namespace.
// The choice is made once, from the CPU's features; no Highway library is linked.
//
// EB_DECLARE_FAST_DISPATCH(name, Ret, Args...) defines name(Args...) in the current
// namespace, calling the best version. EB_DECLARE_FMA_DISPATCH(name, Ret) defines
// name##Version(), the best version among the targets whose MulAdd is one fused,
// correctly rounded operation (as fmaf), or null when the CPU has none of them: a path that
// must round like fmaf then falls back to the body.
// Use both after all targets have been compiled (inside #if HWY_ONCE).

#include <hwy/highway.h>

#if HWY_TARGETS & HWY_AVX3
#define EB_FAST_TRY_AVX3(name)                                                                                         \
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && \
      __builtin_cpu_supports("avx512bw")) {                                                                            \
    return &N_AVX3::name;                                                                                              \
  }
#else
#define EB_FAST_TRY_AVX3(name)
#endif

#if HWY_TARGETS & HWY_AVX2
#define EB_FAST_TRY_AVX2(name)                                                                             \
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2") && \
      __builtin_cpu_supports("f16c")) {                                                                    \
    return &N_AVX2::name;                                                                                  \
  }
#else
#define EB_FAST_TRY_AVX2(name)
#endif

#define EB_DECLARE_FMA_DISPATCH(name, Ret, ...)          \
  using name##Pointer = Ret (*)(__VA_ARGS__);            \
  name##Pointer choose_##name() {                        \
    EB_FAST_TRY_AVX3(name)                               \
    EB_FAST_TRY_AVX2(name)                               \
    return nullptr;                                      \
  }                                                      \
  name##Pointer name##Version() {                        \
    static const name##Pointer chosen = choose_##name(); \
    return chosen;                                       \
  }

#define EB_DECLARE_FAST_DISPATCH(name, Ret, ...)           \
  using name##Pointer = Ret (*)(__VA_ARGS__);              \
  name##Pointer choose_##name() {                          \
    EB_FAST_TRY_AVX3(name)                                 \
    EB_FAST_TRY_AVX2(name)                                 \
    return &HWY_STATIC_DISPATCH(name);                     \
  }                                                        \
  template <class... Arguments>                            \
  Ret name(Arguments&&... arguments) {                     \
    static const name##Pointer chosen = choose_##name();   \
    return chosen(static_cast<Arguments&&>(arguments)...); \
  }
