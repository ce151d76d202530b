#pragma once
// Row access to the CPU backend's texel memory, for CPU code that works on whole rows of a
// frame at once (the fast variants of kernel passes, gpu/CpuLauncher.h) instead of one pixel
// at a time through readCentre, sample and surfaceWrite. Each accessor answers only where the
// rows hold exactly what the per-pixel access would read or write; otherwise it answers
// "none" and the caller keeps to the per-pixel access.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/runtime/KernelAccess.h"

namespace gpu {
namespace cpu {

// Rows of float4 texels (four floats each): row y starts y * pitch bytes after base.
struct TexelRows {
  const unsigned char* base = nullptr;
  size_t pitch = 0;

  bool empty() const { return base == nullptr; }
  const float* row(int y) const { return reinterpret_cast<const float*>(base + static_cast<size_t>(y) * pitch); }
};

struct WritableTexelRows {
  unsigned char* base = nullptr;
  size_t pitch = 0;

  bool empty() const { return base == nullptr; }
  float* row(int y) const { return reinterpret_cast<float*>(base + static_cast<size_t>(y) * pitch); }
};

// The texels of a frame texture for code that reads them directly at coordinates it computes
// the way the kernel bodies do. Up to cpu::kTexelCentreViewMaxSize a side, cpu::texelCentreView
// proves that every such read lands on its texel centre (`proven`). Beyond that size the rows
// are given for the same textures (linear-filtered, normalised, of exactly the frame's size),
// unproven: the caller checks each coordinate with onTexelCentre and reads the texel directly
// only where it holds on both axes, leaving the other reads to the texture unit (the body).
struct FrameTexels {
  TexelRows rows;
  float fixedScaleX = 0.0f, fixedScaleY = 0.0f;  // the texture's (256 * width, 256 * height)
  bool proven = false;

  bool empty() const { return rows.empty(); }
};

inline FrameTexels frameTexels(const FrameTexture& texture, int width, int height) {
  if (texture.handle == 0 || width <= 0 || height <= 0) {
    return FrameTexels{};
  }
  const auto* object = reinterpret_cast<const cpu::TextureObject*>(static_cast<uintptr_t>(texture.handle));
  if (texture.centres.base != nullptr) {
    return FrameTexels{TexelRows{texture.centres.base, texture.centres.pitch}, object->fixedScaleX, object->fixedScaleY,
                       true};
  }
  if (width <= kTexelCentreViewMaxSize && height <= kTexelCentreViewMaxSize) {
    return FrameTexels{};  // the frame's size has its proof, which this texture does not meet
  }
  if (object->filter != FilterMode::Linear || object->width != width || object->height != height ||
      object->fixedScaleX != fixedPointScale(static_cast<float>(width)) ||
      object->fixedScaleY != fixedPointScale(static_cast<float>(height)) || object->base == nullptr) {
    return FrameTexels{};
  }
  return FrameTexels{TexelRows{object->base, object->pitch}, object->fixedScaleX, object->fixedScaleY, false};
}

// True when the texture unit, reading at normalised `coordinate` along an axis whose fixed
// scale is `fixedScale`, lands exactly on the centre of texel `texel` of that axis
// (gpu/runtime/LinearFilter.h, as cpu::sample rounds). A read for which this holds on both
// axes, with the texels inside the texture, returns that texel itself; any other read blends.
using gpu::onTexelCentre;

// Which pixels along one axis of `size` pixels read only texel centres along it: exact[i] is 1
// when every read pixel i makes along the axis lands on the centre of the texel it is meant to
// read (onTexelCentre at the axis's `fixedScale`), so a fast variant may load those texels
// directly where the body reads through the texture unit. `reads(i, centred)` answers for
// pixel i: it calls centred(coordinate, texel) for each of the pixel's reads along the axis,
// with the coordinate computed as the body computes it, and returns false as soon as one is
// not centred. In a proven frame (FrameTexels::proven for every texture read) every pixel is
// exact and nothing is checked.
template <class Reads>
std::vector<unsigned char> centredPixels(int size, bool proven, float fixedScale, Reads reads) {
  std::vector<unsigned char> exact(static_cast<size_t>(size), 1);
  if (proven) {
    return exact;
  }
  const auto centred = [fixedScale](float coordinate, int texel) {
    return onTexelCentre(coordinate, fixedScale, texel);
  };
  for (int i = 0; i < size; ++i) {
    exact[static_cast<size_t>(i)] = reads(i, centred) ? 1 : 0;
  }
  return exact;
}

// The memory surfaceWrite writes for `surface` when the surface holds at least width x height
// texels; none otherwise (surfaceWrite reports the writes outside it as faults).
inline WritableTexelRows surfaceRows(gpu::SurfaceObject surface, int width, int height) {
  if (surface == 0 || width <= 0 || height <= 0) {
    return WritableTexelRows{};
  }
  const auto* object = reinterpret_cast<const cpu::SurfaceObject*>(static_cast<uintptr_t>(surface));
  if (object->base == nullptr || object->widthBytes / 16 < width || object->height < height) {
    return WritableTexelRows{};
  }
  return WritableTexelRows{object->base, object->pitch};
}

// True when the first width x height texels of `in` and of `out` share no byte: a pass that
// reads `in` while writing `out` never reads what it wrote.
inline bool disjoint(const TexelRows& in, const WritableTexelRows& out, int width, int height) {
  const uintptr_t rowBytes = static_cast<uintptr_t>(width) * 16u;
  const uintptr_t inStart = reinterpret_cast<uintptr_t>(in.base);
  const uintptr_t inEnd = inStart + static_cast<uintptr_t>(height - 1) * in.pitch + rowBytes;
  const uintptr_t outStart = reinterpret_cast<uintptr_t>(out.base);
  const uintptr_t outEnd = outStart + static_cast<uintptr_t>(height - 1) * out.pitch + rowBytes;
  return inEnd <= outStart || outEnd <= inStart;
}

// What sample() reads from a frame texture whose texels are read directly (frameTexels) and
// whose addressing clamps on both axes, for code that filters in its own vectors exactly as
// the texture unit does (cpu::sample): the texels, the texture's size, and the factors that
// turn a normalised coordinate into 1/256-texel fixed point (coordinate * fixedScale - 128).
struct ClampedLinearTexels {
  const float* base = nullptr;
  size_t pitchFloats = 0;  // floats from one row to the next
  int width = 0, height = 0;
  float fixedScaleX = 0.0f, fixedScaleY = 0.0f;
};

// The clamped linear texels of `texture` for a frame of width x height pixels, or false when it
// has no frameTexels, does not clamp on both axes, or has a pitch that is not a whole number
// of texels.
inline bool clampedLinearTexels(const FrameTexture& texture, int width, int height, ClampedLinearTexels* texels) {
  if (frameTexels(texture, width, height).empty()) {
    return false;
  }
  const auto* object = reinterpret_cast<const cpu::TextureObject*>(static_cast<uintptr_t>(texture.handle));
  if (object->addressX != AddressMode::Clamp || object->addressY != AddressMode::Clamp || object->pitch % 16u != 0) {
    return false;
  }
  *texels = ClampedLinearTexels{reinterpret_cast<const float*>(object->base),
                                object->pitch / 4u,
                                object->width,
                                object->height,
                                object->fixedScaleX,
                                object->fixedScaleY};
  return true;
}

}  // namespace cpu
}  // namespace gpu
