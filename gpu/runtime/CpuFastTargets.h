// The instruction-set targets Google Highway compiles a fast CPU variant of a kernel pass for
// (gpu/CpuFastPath.h): those of the kernel units (the baseline and AVX2, set for every unit
// by the eb_cpu_kernel_units target) and AVX3, whose AVX-512 vectors hold sixteen floats.
// Only the variants get the AVX3 build: they are written with Highway's vector operations,
// whose results do not depend on the vector width; the bodies' row loops keep to AVX2.
//
// Included by a variant's file before hwy/foreach_target.h, and deliberately without an
// include guard: the macro must hold when foreach_target.h reads it.

#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4 | HWY_AVX3_DL)
