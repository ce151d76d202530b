#pragma once
// Reads of the nearest-boundary field that the Edge Bleed kernels pass on to each other.

#include "gpu/KernelBody.h"

namespace edge_bleed {

// What a field read returns when the field itself is missing (handle 0, a process output that
// could not be connected): a texel that knows no seed, at distance 0. Reading zeros instead
// would look like a seed at the frame's corner and paint every pixel with the corner colour;
// with this texel the later passes keep the source pixel.
EB_KERNEL_BODY float4 missingFieldTexel() { return make_float4(-2.0f, -2.0f, 0.0f, 0.0f); }

// The field texel (ix, iy), centred at (u, v).
EB_KERNEL_BODY float4 readFieldCentre(const gpu::FrameTexture& field, int ix, int iy, float u, float v) {
  return field.handle == 0 ? missingFieldTexel() : gpu::readCentre(field, ix, iy, u, v);
}

// The field texel (ix, iy) of a width x height field, read at its centre.
EB_KERNEL_BODY float4 readFieldTexel(const gpu::FrameTexture& field, int ix, int iy, int width, int height) {
  return readFieldCentre(field, ix, iy, gpu::pixelCentre(ix, width), gpu::pixelCentre(iy, height));
}

// A filtered field read anywhere (beyond the frame's edge the texture clamps).
EB_KERNEL_BODY float4 sampleField(const gpu::FrameTexture& field, float u, float v) {
  return field.handle == 0 ? missingFieldTexel() : gpu::sampleTexture(field.handle, u, v);
}

}  // namespace edge_bleed
