#pragma once
// The CPU backend's pass launcher: the kernel descriptor's per-pixel body run over the frame
// on the thread pool of the CPU runtime (gpu::cpuRuntime()), a row at a time.
//
// A kernel's CPU unit is compiled by Google Highway once per instruction set (see
// runtime/CpuInstructionSets.h) and reads:
//
//   #undef HWY_TARGET_INCLUDE
//   #define HWY_TARGET_INCLUDE "effects/edge_bleed/jfa_core_cpu.cpp"  // the unit itself
//   #include <hwy/foreach_target.h>
//   #include <hwy/highway.h>
//
//   #include "effects/edge_bleed/jfa_core_body.h"
//   #include "gpu/CpuLauncher.h"
//
//   EB_CPU_KERNEL_ROWS(edge_bleed::JfaCoreKernel);    // the row loop, once per instruction set
//   #if HWY_ONCE
//   EB_CPU_KERNEL_UNIT(edge_bleed::JfaCoreKernel);    // the launcher, once
//   #endif
//
// The body's functions are always inlined, so each build of the row loop carries the whole
// per-pixel body compiled for its instruction set. The target list of the units
// (HWY_DISABLED_TARGETS, set by the eb_cpu_kernel_units target) is the baseline and AVX2.

#include <hwy/highway.h>

#include <type_traits>

#include "gpu/KernelLaunchers.h"
#include "gpu/LaunchSupport.h"
#include "gpu/runtime/CpuInstructionSets.h"
#include "gpu/runtime/CpuRuntime.h"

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
  (void)cpuRuntime().launchRows(launchGrid(systemParameters), launchBlock(), static_cast<Stream>(stream),
                                [&pass, rows](int y, int xEnd) { rows(pass, y, xEnd); });
}

}  // namespace gpu

// The row loop of kernel descriptor `Kernel` for the instruction set being compiled. Overloads
// of one name, told apart by the descriptor's Pass type.
#define EB_CPU_KERNEL_ROWS(Kernel)                                                                  \
  HWY_BEFORE_NAMESPACE();                                                                           \
  namespace gpu {                                                                                   \
  namespace cpu_rows {                                                                              \
  namespace HWY_NAMESPACE {                                                                         \
  void rowsOf(const Kernel::Pass& pass, int y, int xEnd) { gpu::runCpuRow<Kernel>(pass, y, xEnd); } \
  }                                                                                                 \
  }                                                                                                 \
  }                                                                                                 \
  HWY_AFTER_NAMESPACE()

#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX2)
#define EB_CPU_AVX2_ROWS &gpu::cpu_rows::N_AVX2::rowsOf
#else
#define EB_CPU_AVX2_ROWS nullptr
#endif

// The launcher of kernel descriptor `Kernel`, running the row loop built for the CPU's
// instruction set (chosen once).
#define EB_CPU_KERNEL_UNIT(Kernel)                                                                     \
  template <>                                                                                          \
  gpu::CpuRowFunction<Kernel> gpu::cpuRows<Kernel>() {                                                 \
    static const CpuRowFunction<Kernel> rows = gpu::cpu::chooseInstructionSet<CpuRowFunction<Kernel>>( \
        EB_CPU_AVX2_ROWS, &gpu::cpu_rows::HWY_STATIC_DISPATCH(rowsOf));                                \
    return rows;                                                                                       \
  }                                                                                                    \
  template void gpu::launchOnCpu<Kernel>(EB_KERNEL_PASS_PARAMETERS)
