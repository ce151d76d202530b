#pragma once
// A window into the GPU runtime of a test bundle. Test bundles carry BundleTestHooks.cpp,
// which on load looks up ebRenderTestRegisterHooks in the test executable (exported with
// ENABLE_EXPORTS) and hands it this table; on unload it withdraws it. The bundle exports
// nothing beyond the two OpenFX entry points, exactly like the shipped bundle.

extern "C" {

struct RenderTestHooks {
  const char* bundle;  // the bundle target's name
  // Objects the bundle's CPU backend has created since it was loaded, and those alive now:
  // linear buffers, arrays, textures, surfaces.
  void (*createdObjects)(int counts[4]);
  void (*liveObjects)(int counts[4]);
  // The n-th call at a CpuRuntime::FaultSite fails with a gpu::Error value.
  void (*injectFault)(int site, int n, int error);
  void (*clearFaults)();
  // Writes out the bundle's buffered log lines.
  void (*flushLog)();
  // Threads of the bundle's CPU backend pool (0: every hardware thread).
  void (*setCpuThreads)(int count);
  // Runs of the bundle's CPU backend pool since it was loaded: on threads the host lent, and
  // on the pool's own worker threads.
  unsigned long long (*poolRunsOnHostThreads)();
  unsigned long long (*poolRunsOnOwnWorkers)();
  // The most memory the bundle's CPU backend may hold (0: no limit of its own), and what it
  // holds now, in bytes.
  void (*setCpuMemoryLimit)(unsigned long long bytes);
  unsigned long long (*cpuHeldBytes)();
  // Kernel passes the bundle's fast CPU variants have run since it was loaded.
  unsigned long long (*cpuFastLaunches)();
};

typedef void (*RenderTestRegisterFunction)(const RenderTestHooks* hooks, int add);
}
