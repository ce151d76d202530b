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
//
// A unit may also supply a fast variant of the pass (CpuFastPath.h), written with Highway in a
// file of its own beside the body and compiled for the same targets plus AVX3
// (runtime/CpuFastTargets.h): a function CpuFastPass<Kernel> chooser() that picks the
// variant's build for the CPU's instruction set (chooseInstructionSet with the AVX3, AVX2 and
// baseline builds), or null where there is none. The unit then ends with
// EB_CPU_KERNEL_UNIT_WITH_FAST(Kernel, chooser) instead of EB_CPU_KERNEL_UNIT(Kernel). The
// launcher offers every pass to the variant first and runs the body where it declines.

#include <hwy/highway.h>

#include <type_traits>

#include "gpu/CpuFastPath.h"
#include "gpu/KernelLaunchers.h"
#include "gpu/LaunchSupport.h"
#include "gpu/runtime/CpuInstructionSets.h"
#include "gpu/runtime/CpuRuntime.h"

namespace gpu {

// The pixels x = xBegin .. xEnd - 1 of row y through the body; the kernel's own "outside the
// frame" test applies.
template <class Kernel>
using CpuRowFunction = void (*)(const typename Kernel::Pass& pass, int y, int xBegin, int xEnd);

template <class Kernel>
EB_FORCEINLINE void runCpuRow(const typename Kernel::Pass& pass, int y, int xBegin, int xEnd) {
  for (int x = xBegin; x < xEnd; ++x) {
    Kernel::pixel(pass, x, y);
  }
}

// The row function of a kernel, defined by EB_CPU_KERNEL_UNIT in the kernel's CPU unit.
template <class Kernel>
CpuRowFunction<Kernel> cpuRows();

// A fast variant of a kernel's pass. It either runs the whole pass through `frame` and returns
// true, having computed every pixel as the body would (it may hand any pixels to `body`, the
// launcher's own row function, built for the same instruction set), or returns false having
// run nothing.
template <class Kernel>
using CpuFastPass = bool (*)(const typename Kernel::Pass& pass, const CpuFrameRows& frame, CpuRowFunction<Kernel> body);

// The fast variant of a kernel for the CPU's instruction set, or null: defined by
// EB_CPU_KERNEL_UNIT or EB_CPU_KERNEL_UNIT_WITH_FAST in the kernel's CPU unit.
template <class Kernel>
CpuFastPass<Kernel> cpuFastPass();

// The chooser of a kernel without a fast variant.
template <class Kernel>
CpuFastPass<Kernel> noCpuFastPass() {
  return nullptr;
}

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
  const CpuFastPass<Kernel> fast = cpuFastPass<Kernel>();
  if (fast != nullptr && cpuFastPathsEnabled() && fast(pass, CpuFrameRows(systemParameters, stream), rows)) {
    return;
  }
  // A refused configuration is recorded as the runtime's last error, which the caller reads.
  (void)cpuRuntime().launchRows(launchGrid(systemParameters), launchBlock(), static_cast<Stream>(stream),
                                [&pass, rows](int y, int xEnd) { rows(pass, y, 0, xEnd); });
}

}  // namespace gpu

// The row loop of kernel descriptor `Kernel` for the instruction set being compiled. Overloads
// of one name, told apart by the descriptor's Pass type.
#define EB_CPU_KERNEL_ROWS(Kernel)                                     \
  HWY_BEFORE_NAMESPACE();                                              \
  namespace gpu {                                                      \
  namespace cpu_rows {                                                 \
  namespace HWY_NAMESPACE {                                            \
  void rowsOf(const Kernel::Pass& pass, int y, int xBegin, int xEnd) { \
    gpu::runCpuRow<Kernel>(pass, y, xBegin, xEnd);                     \
  }                                                                    \
  }                                                                    \
  }                                                                    \
  }                                                                    \
  HWY_AFTER_NAMESPACE()

// The AVX2 build of function `name` of namespace `space` (compiled by Highway into
// space::N_AVX2), or null where the units have no AVX2 target.
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX2)
#define EB_CPU_AVX2_BUILD(space, name) &space::N_AVX2::name
#else
#define EB_CPU_AVX2_BUILD(space, name) nullptr
#endif

// The AVX3 build of function `name` of namespace `space`, or null where the file was not
// compiled for Highway's AVX3 target (the fast variants are: CpuFastTargets.h).
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX3)
#define EB_CPU_AVX3_BUILD(space, name) &space::N_AVX3::name
#else
#define EB_CPU_AVX3_BUILD(space, name) nullptr
#endif

// The launcher of kernel descriptor `Kernel`, running the row loop built for the CPU's
// instruction set (chosen once), after offering the pass to the fast variant that
// `fastChooser()` returns (called once; null: none).
#define EB_CPU_KERNEL_UNIT_WITH_FAST(Kernel, fastChooser)                                              \
  template <>                                                                                          \
  gpu::CpuRowFunction<Kernel> gpu::cpuRows<Kernel>() {                                                 \
    static const CpuRowFunction<Kernel> rows = gpu::cpu::chooseInstructionSet<CpuRowFunction<Kernel>>( \
        EB_CPU_AVX2_BUILD(gpu::cpu_rows, rowsOf), &gpu::cpu_rows::HWY_STATIC_DISPATCH(rowsOf));        \
    return rows;                                                                                       \
  }                                                                                                    \
  template <>                                                                                          \
  gpu::CpuFastPass<Kernel> gpu::cpuFastPass<Kernel>() {                                                \
    static const CpuFastPass<Kernel> fast = fastChooser();                                             \
    return fast;                                                                                       \
  }                                                                                                    \
  template void gpu::launchOnCpu<Kernel>(EB_KERNEL_PASS_PARAMETERS)

// The launcher of a kernel without a fast variant.
#define EB_CPU_KERNEL_UNIT(Kernel) EB_CPU_KERNEL_UNIT_WITH_FAST(Kernel, gpu::noCpuFastPass<Kernel>)
