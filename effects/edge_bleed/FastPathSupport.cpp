/*
 * Supports the CPU fast paths. It reads the environment switch between fast paths and bodies, and
 * keeps a process-wide count of fast launches. It checks that an output surface covers the frame
 * and that the input and output memory do not overlap.
 */
#include "effects/edge_bleed/FastPathSupport.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gpu/runtime/HostObjects.h"

namespace edge_bleed {

bool hostFastPathEnabled() {
  const char* choice = std::getenv("EDGE_BLEED_HOST_PATH");
  // Unset, or any value other than "body", keeps the fast paths on.
  return choice == nullptr || std::strcmp(choice, "body") != 0;
}

namespace {
// Relaxed ordering: the counter is only ever read as a total, never used to order other memory.
std::atomic<unsigned long long> fastLaunches{0};
}  // namespace

unsigned long long hostFastLaunchCount() { return fastLaunches.load(std::memory_order_relaxed); }
void countHostFastLaunch() { fastLaunches.fetch_add(1, std::memory_order_relaxed); }

bool surfaceRows(gpu::SurfaceObject surface, int width, int height, OutputRows* rows) {
  if (surface == 0 || width <= 0 || height <= 0) {
    return false;
  }
  // The handle is read as the address of a host-runtime surface object.
  const auto* object = reinterpret_cast<const gpu::host::SurfaceObject*>(static_cast<uintptr_t>(surface));
  // Each texel is 16 bytes, so widthBytes / 16 texels fit in a row.
  if (object->base == nullptr || object->widthBytes / 16 < width || object->height < height) {
    return false;
  }
  *rows = OutputRows{object->base, object->pitch};
  return true;
}

bool disjointRows(const TexelView& view, const OutputRows& output, int width, int height) {
  const uintptr_t rowBytes = static_cast<uintptr_t>(width) * 16u;
  const uintptr_t inStart = reinterpret_cast<uintptr_t>(view.base);
  // The last row ends after its texels rather than after a full pitch, so padding past it does not
  // count: width 2, height 3, pitch 64 ends at base + 160.
  const uintptr_t inEnd = inStart + static_cast<uintptr_t>(height - 1) * view.pitch + rowBytes;
  const uintptr_t outStart = reinterpret_cast<uintptr_t>(output.base);
  const uintptr_t outEnd = outStart + static_cast<uintptr_t>(height - 1) * output.pitch + rowBytes;
  // Half-open ranges, so ranges that only touch at an edge count as disjoint.
  return inEnd <= outStart || outEnd <= inStart;
}

}  // namespace edge_bleed
