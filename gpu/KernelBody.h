#pragma once
// Qualifiers and small helpers for per-pixel code that is written once and compiled into both
// backends. Kernel bodies include this header; it brings the texture and surface access of
// gpu/runtime/KernelAccess.h with it.
//
// EB_KERNEL_BODY marks a per-pixel body or helper: a device function under nvcc, an inline
// host function under g++. The CUDA units are built with fused multiply-add contraction off,
// and g++ never contracts in ISO C++ mode, so every fused multiply-add in the bodies is written
// out with fmaf and both backends round identically.
//
// EB_CONSTANT_TABLE gives each including unit its own copy of a constant table: device
// constant memory under nvcc, a plain constant array on the host.

#include <cmath>

#include "gpu/runtime/KernelAccess.h"

// EB_UNROLL_ALL unrolls a loop with a constant trip count, so table offsets become
// immediates; it changes no result.
#if defined(__CUDACC__)
#define EB_KERNEL_BODY __device__ __forceinline__
#define EB_CONSTANT_TABLE static __constant__ const
#define EB_UNROLL_ALL _Pragma("unroll")
#else
#define EB_KERNEL_BODY inline __attribute__((always_inline))
#define EB_CONSTANT_TABLE static constexpr
#define EB_UNROLL_ALL _Pragma("GCC unroll 8")
#endif

namespace gpu {

// Float to int toward zero as the GPU converts: NaN gives 0 and out-of-range values saturate,
// so the host never meets an undefined conversion.
EB_KERNEL_BODY int truncToInt(float v) {
  if (!(v == v)) {
    return 0;
  }
  if (v >= 2147483648.0f) {
    return 2147483647;
  }
  if (v <= -2147483648.0f) {
    return -2147483647 - 1;
  }
  return static_cast<int>(v);
}

// Limits to [0, 1]; NaN gives 0 (fmaxf prefers the number).
EB_KERNEL_BODY float clamp01(float v) { return fminf(fmaxf(v, 0.0f), 1.0f); }

// Squared frame diagonal in 32-bit integers; the products wrap like the GPU's arithmetic
// instead of overflowing.
EB_KERNEL_BODY int squaredDiagonal(int width, int height) {
  const unsigned w = static_cast<unsigned>(width);
  const unsigned h = static_cast<unsigned>(height);
  return static_cast<int>(w * w + h * h);
}

// The pixel aspect ratio kernels measure with (a pixel's width over its height): the host's
// when it is a positive finite number, else 1 (a block built without an image).
EB_KERNEL_BODY float pixelAspectOf(float aspect) { return aspect > 0.0f && aspect <= 1.0e30f ? aspect : 1.0f; }

// The diagonal of a width x height frame in square units (a pixel's height):
// sqrt((width * aspect)^2 + height^2), summed in double precision and rounded once to float. The
// sum is exact for sides up to 32767, so with aspect 1 this is exactly
// sqrtf(float(squaredDiagonal(width, height))).
EB_KERNEL_BODY float squareDiagonal(int width, int height, float aspect) {
  const double w = static_cast<double>(width) * static_cast<double>(aspect);
  const double h = static_cast<double>(height);
  return sqrtf(static_cast<float>(w * w + h * h));
}

// Texture-space centre of pixel (x, y): ((x + 0.5) / W, (y + 0.5) / H), correctly rounded.
EB_KERNEL_BODY float pixelCentre(int x, int size) { return (static_cast<float>(x) + 0.5f) / static_cast<float>(size); }

}  // namespace gpu
