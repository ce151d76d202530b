/*
 * Holds the process-wide switch between fast variants and per-pixel bodies, and two counters
 * bumped with relaxed atomics, which order nothing else around them.
 */
#include "gpu/CpuFastPath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace gpu {

bool cpuFastPathsEnabled() {
  // Only the exact value body turns the variants off; unset, empty or any other value keeps them
  // on.
  const char* choice = std::getenv("EDGE_BLEED_CPU_PATH");
  return choice == nullptr || std::strcmp(choice, "body") != 0;
}

namespace {
std::atomic<unsigned long long> fastLaunches{0};
std::atomic<unsigned long long> fusedPasses{0};
}  // namespace

unsigned long long cpuFastLaunchCount() { return fastLaunches.load(std::memory_order_relaxed); }
void noteCpuFastLaunch() { fastLaunches.fetch_add(1, std::memory_order_relaxed); }

unsigned long long cpuFusedPassCount() { return fusedPasses.load(std::memory_order_relaxed); }
void noteCpuFusedPasses(int passes) {
  // A negative or zero count adds nothing.
  fusedPasses.fetch_add(static_cast<unsigned long long>(passes > 0 ? passes : 0), std::memory_order_relaxed);
}

}  // namespace gpu
