#pragma once
// Which instruction set the CPU backend runs kernel code compiled for.
//
// Kernel CPU units are compiled by Google Highway once per instruction-set target
// (hwy/foreach_target.h): the baseline, and Highway's AVX2 target, which adds AVX2, FMA, BMI1,
// BMI2, F16C, AES and PCLMUL. The kernel bodies call fmaf where the algorithm fuses a
// multiply-add; under the AVX2 target that is one instruction, under the baseline a call into
// the C library, which dominates the per-pixel cost of the blur. Both compute the same
// correctly rounded results, and no other operation changes (the units are compiled without
// contraction and fast-math), so the choice changes speed only.
//
// The fast variants of passes (CpuFastPath.h) are also compiled for Highway's AVX3 target,
// which adds AVX-512 F, VL, DQ and BW to the AVX2 target's (CpuFastTargets.h): vectors of
// sixteen floats, the same operations on each lane.
//
// The choice is made here rather than by HWY_DYNAMIC_DISPATCH: that needs Highway's run-time
// library, which the distribution ships only as a shared object, and the plug-in binary may
// need no shared library beyond the C library's and zlib.

#include <cstdlib>
#include <cstring>

namespace gpu {
namespace cpu {

// EDGE_BLEED_CPU_TARGET=avx2 or =baseline in the environment caps the instruction set below
// what the CPU runs (read whenever a kernel chooses its build, once per kernel and process),
// so that the narrower builds can be tested on CPUs that run wider ones.
inline bool instructionSetCappedAt(const char* target) {
  const char* cap = std::getenv("EDGE_BLEED_CPU_TARGET");
  return cap != nullptr && std::strcmp(cap, target) == 0;
}

// True when the processor and the operating system run code of Highway's AVX2 target.
inline bool runsAvx2Target() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  __builtin_cpu_init();
  return !instructionSetCappedAt("baseline") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("f16c") &&
         __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul");
#else
  return false;
#endif
}

// True when the processor and the operating system run code of Highway's AVX3 target (the
// compiler's run-time check of AVX-512 includes the operating system's saving of its state).
inline bool runsAvx3Target() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  return !instructionSetCappedAt("avx2") && runsAvx2Target() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

// The AVX2 build of a function where it runs, else the baseline build.
template <class Function>
Function chooseInstructionSet(Function avx2, Function baseline) {
  return avx2 != nullptr && runsAvx2Target() ? avx2 : baseline;
}

// The AVX3 build where it runs (null: none), else as chooseInstructionSet(avx2, baseline).
template <class Function>
Function chooseInstructionSet(Function avx3, Function avx2, Function baseline) {
  return avx3 != nullptr && runsAvx3Target() ? avx3 : chooseInstructionSet(avx2, baseline);
}

}  // namespace cpu
}  // namespace gpu
