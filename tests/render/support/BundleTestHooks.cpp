// Compiled into every test bundle: offers the bundle's CPU backend to the test executable.
#include <dlfcn.h>

#include "gpu/CpuFastPath.h"
#include "gpu/runtime/CpuRuntime.h"
#include "plugin/Logger.h"
#include "tests/render/support/RenderTestHooks.h"

#ifndef RENDER_TEST_BUNDLE
#error RENDER_TEST_BUNDLE must name the bundle
#endif

namespace {

// Copies the runtime's counts into a four-entry array, in the order linear, arrays, textures,
// surfaces, which callers index by position.
void countsOf(const gpu::CpuRuntime::ObjectCounts& c, int counts[4]) {
  counts[0] = c.linear;
  counts[1] = c.arrays;
  counts[2] = c.textures;
  counts[3] = c.surfaces;
}

void createdObjects(int counts[4]) { countsOf(gpu::cpuRuntime().createdObjects(), counts); }
void liveObjects(int counts[4]) { countsOf(gpu::cpuRuntime().liveObjects(), counts); }
// Plain ints from the executable are cast straight to the runtime's fault-site and error enums, so
// callers must pass values those enums define.
void injectFault(int site, int n, int error) {
  gpu::cpuRuntime().injectFault(static_cast<gpu::CpuRuntime::FaultSite>(site), n, static_cast<gpu::Error>(error));
}
void clearFaults() { gpu::cpuRuntime().clearFaults(); }
void flushLog() { Logger::getInstance().flush(); }
void setCpuThreads(int count) { gpu::CpuThreadPool::instance().setThreadCount(count); }
unsigned long long poolRunsOnHostThreads() { return gpu::CpuThreadPool::instance().hostRuns(); }
unsigned long long poolRunsOnOwnWorkers() { return gpu::CpuThreadPool::instance().ownWorkerRuns(); }

void setCpuMemoryLimit(unsigned long long bytes) { gpu::cpuRuntime().setMemoryLimit(static_cast<size_t>(bytes)); }
unsigned long long cpuHeldBytes() { return gpu::cpuRuntime().heldBytes(); }
unsigned long long cpuFastLaunches() { return gpu::cpuFastLaunchCount(); }

// Aggregate initialisation is positional: this order must match the field order of
// RenderTestHooks.
const RenderTestHooks kHooks = {RENDER_TEST_BUNDLE,    &createdObjects,    &liveObjects,   &injectFault,
                                &clearFaults,          &flushLog,          &setCpuThreads, &poolRunsOnHostThreads,
                                &poolRunsOnOwnWorkers, &setCpuMemoryLimit, &cpuHeldBytes,  &cpuFastLaunches};

// A namespace-scope object, so its constructor runs when the bundle is loaded; dlsym with
// RTLD_DEFAULT finds the registration function only if some loaded image exports it, otherwise
// nothing registers.
struct Registration {
  RenderTestRegisterFunction registerHooks;
  Registration()
      : registerHooks(reinterpret_cast<RenderTestRegisterFunction>(dlsym(RTLD_DEFAULT, "ebRenderTestRegisterHooks"))) {
    if (registerHooks != nullptr) registerHooks(&kHooks, 1);
  }
  ~Registration() {
    // The flag 0 withdraws the table as the bundle's statics are destroyed.
    if (registerHooks != nullptr) registerHooks(&kHooks, 0);
  }
} registration;

}  // namespace
