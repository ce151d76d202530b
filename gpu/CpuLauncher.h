#pragma once
// The CPU backend's pass launcher: the kernel descriptor's per-pixel body run over the frame
// on the thread pool of the CPU runtime (gpu::hostRuntime()), a row at a time.
//
// A kernel's CPU unit includes its body, then this header, and ends with
// EB_CPU_KERNEL_UNIT(<descriptor>): that compiles the row loop (with the body inlined into it)
// and instantiates launchOnCpu for the descriptor.

#include <type_traits>

#include "gpu/KernelLaunchers.h"
#include "gpu/LaunchSupport.h"
#include "gpu/runtime/HostFma.h"
#include "gpu/runtime/HostRuntime.h"

namespace gpu {

// The pixels x = 0 .. xEnd - 1 of row y; the kernel's own "outside the frame" test applies.
template <class Kernel>
using CpuRowFunction = void (*)(const typename Kernel::Pass& pass, int y, int xEnd);

template <class Kernel>
EB_FORCEINLINE void runCpuRow(const typename Kernel::Pass& pass, int y, int xEnd) {
  for (int x = 0; x < xEnd; ++x) {
    Kernel::pixel(pass, x, y);
  }
}

// The row function of a kernel, defined by EB_CPU_KERNEL_UNIT in the kernel's CPU unit.
template <class Kernel>
CpuRowFunction<Kernel> cpuRows();

// The per-launch preparation of a descriptor with a CpuScratch type; nothing otherwise.
template <class Kernel, class = void>
struct CpuPreparation {
  struct Scratch {};
  static void prepare(typename Kernel::Pass&, Scratch&) {}
};
template <class Kernel>
struct CpuPreparation<Kernel, std::void_t<typename Kernel::CpuScratch>> {
  using Scratch = typename Kernel::CpuScratch;
  static void prepare(typename Kernel::Pass& pass, Scratch& scratch) { Kernel::prepareOnCpu(pass, scratch); }
};

template <class Kernel>
void launchOnCpu(EB_KERNEL_PASS_PARAMETERS) {
  (void)pipelineParameters;
  (void)bundledResources;
  (void)kernelFile;
  const TextureObject working =
      chooseWorkingImage(systemParameters, sourceConnections, inputTexture, Kernel::kNumInputs);
  logWorkingImage(Kernel::name(), systemParameters, sourceConnections, working, Kernel::kNumInputs);
  typename Kernel::Pass pass = Kernel::makePass(systemParameters, working, sourceConnections,
                                                surfaceFromPointer(outputSurface), animatedParameters);
  typename CpuPreparation<Kernel>::Scratch scratch;
  CpuPreparation<Kernel>::prepare(pass, scratch);
  const CpuRowFunction<Kernel> rows = cpuRows<Kernel>();
  // A refused configuration is recorded as the runtime's last error, which the caller reads.
  (void)hostRuntime().launchRows(launchGrid(systemParameters), launchBlock(), static_cast<Stream>(stream),
                                 [&pass, rows](int y, int xEnd) { rows(pass, y, xEnd); });
}

}  // namespace gpu

// The CPU unit of kernel descriptor `Kernel`: its row loop, compiled for the CPU's fused
// multiply-add where present (HostFma.h), and the launcher instantiated for it.
#define EB_CPU_KERNEL_UNIT(Kernel)                                               \
  namespace {                                                                    \
  EB_HOST_FMA_CLONES void cpuRowsOf(const Kernel::Pass& pass, int y, int xEnd) { \
    gpu::runCpuRow<Kernel>(pass, y, xEnd);                                       \
  }                                                                              \
  }                                                                              \
  template <>                                                                    \
  gpu::CpuRowFunction<Kernel> gpu::cpuRows<Kernel>() {                           \
    return &cpuRowsOf;                                                           \
  }                                                                              \
  template void gpu::launchOnCpu<Kernel>(EB_KERNEL_PASS_PARAMETERS)
