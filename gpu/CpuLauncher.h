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
//
// A unit may also supply a fast variant of a run of passes (CpuFastRun below), which the
// launcher of runs (launchRunOnCpu: the pass loop hands it all consecutive passes of a kernel
// at once) offers the passes first: with it a variant can keep what passes hand on to each
// other in its own layout and caches, writing only the last pass's output. Such a unit ends
// with EB_CPU_KERNEL_UNIT_WITH_FAST_RUN(Kernel, passChooser, runChooser).

#include <hwy/highway.h>

#include <type_traits>
#include <vector>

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

// A fast variant of a run of consecutive passes (passes[p] reads what passes[p - 1] writes).
// It runs the first n passes (n from 0 to count) and returns n, having written the output of
// pass n - 1 bit for bit as the bodies running those n passes in turn would; the outputs of
// the passes before it may hold anything afterwards. It may hand any pass to `body` or run
// passes through `frame`. The launcher runs pass n itself and offers the rest again.
template <class Kernel>
using CpuFastRun = int (*)(const typename Kernel::Pass* passes, int count, const CpuFrameRows& frame,
                           CpuRowFunction<Kernel> body);

// The fast run variant of a kernel for the CPU's instruction set, or null (defined by the unit
// macros below).
template <class Kernel>
CpuFastRun<Kernel> cpuFastRun();

// The run chooser of a kernel without a fast run variant.
template <class Kernel>
CpuFastRun<Kernel> noCpuFastRun() {
  return nullptr;
}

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

// The pass of a launch as its body sees it, with the working image the launchers choose.
template <class Kernel>
typename Kernel::Pass makeCpuPass(const SystemParameters& systemParameters, const SourceConnections& sourceConnections,
                                  const AnimatedParameters& animatedParameters, void* inputTexture,
                                  void* outputSurface) {
  const TextureObject working =
      chooseWorkingImage(systemParameters, sourceConnections, inputTexture, Kernel::kNumInputs);
  logWorkingImage(Kernel::name(), systemParameters, sourceConnections, working, Kernel::kNumInputs);
  return Kernel::makePass(systemParameters, working, sourceConnections, surfaceFromPointer(outputSurface),
                          animatedParameters);
}

// One prepared pass: through the fast variant where it takes it, else through the body.
template <class Kernel>
void runCpuPass(const typename Kernel::Pass& pass, const SystemParameters& systemParameters, void* stream) {
  const CpuRowFunction<Kernel> rows = cpuRows<Kernel>();
  const CpuFastPass<Kernel> fast = cpuFastPass<Kernel>();
  if (fast != nullptr && cpuFastPathsEnabled() && fast(pass, CpuFrameRows(systemParameters, stream), rows)) {
    return;
  }
  // A refused configuration is recorded as the runtime's last error, which the caller reads.
  (void)cpuRuntime().launchRows(launchGrid(systemParameters), launchBlock(), static_cast<Stream>(stream),
                                [&pass, rows](int y, int xEnd) { rows(pass, y, 0, xEnd); });
}

template <class Kernel>
void launchOnCpu(EB_KERNEL_PASS_PARAMETERS) {
  (void)pipelineParameters;
  (void)bundledResources;
  (void)kernelFile;
  typename Kernel::Pass pass =
      makeCpuPass<Kernel>(systemParameters, sourceConnections, animatedParameters, inputTexture, outputSurface);
  typename CpuPreparation<Kernel>::Scratch scratch;
  CpuPreparation<Kernel>::prepare(pass, scratch);
  runCpuPass<Kernel>(pass, systemParameters, stream);
}

// A run of passes: offered to the fast run variant from its first pass not yet run; a pass it
// does not take runs as launchOnCpu runs it, and the variant is offered the rest again.
template <class Kernel>
void launchRunOnCpu(void* stream, const KernelRunPass* passes, int count, const PipelineParameters& pipelineParameters,
                    const SourceConnections& sourceConnections, const AnimatedParameters& animatedParameters,
                    const BundledResources& bundledResources, const char* kernelFile) {
  (void)pipelineParameters;
  (void)bundledResources;
  (void)kernelFile;
  if (count <= 0) {
    return;
  }
  std::vector<typename Kernel::Pass> made;
  std::vector<typename CpuPreparation<Kernel>::Scratch> scratch(static_cast<size_t>(count));
  made.reserve(static_cast<size_t>(count));
  for (int p = 0; p < count; ++p) {
    made.push_back(makeCpuPass<Kernel>(passes[p].system, sourceConnections, animatedParameters, passes[p].inputTexture,
                                       passes[p].outputSurface));
    CpuPreparation<Kernel>::prepare(made.back(), scratch[static_cast<size_t>(p)]);
  }
  const CpuFastRun<Kernel> fastRun = cpuFastPathsEnabled() ? cpuFastRun<Kernel>() : nullptr;
  int done = 0;
  while (done < count) {
    const SystemParameters& system = passes[done].system;
    const int taken = fastRun != nullptr
                          ? fastRun(made.data() + done, count - done, CpuFrameRows(system, stream), cpuRows<Kernel>())
                          : 0;
    if (taken > 0) {
      done += taken;
      continue;
    }
    runCpuPass<Kernel>(made[static_cast<size_t>(done)], system, stream);
    ++done;
  }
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
// `fastChooser()` returns (called once; null: none), and the launcher of its runs of passes,
// offering them to the fast run variant that `runChooser()` returns (called once; null: none).
#define EB_CPU_KERNEL_UNIT_WITH_FAST_RUN(Kernel, fastChooser, runChooser)                                \
  template <>                                                                                            \
  gpu::CpuRowFunction<Kernel> gpu::cpuRows<Kernel>() {                                                   \
    static const CpuRowFunction<Kernel> rows = gpu::cpu::chooseInstructionSet<CpuRowFunction<Kernel>>(   \
        EB_CPU_AVX2_BUILD(gpu::cpu_rows, rowsOf), &gpu::cpu_rows::HWY_STATIC_DISPATCH(rowsOf));          \
    return rows;                                                                                         \
  }                                                                                                      \
  template <>                                                                                            \
  gpu::CpuFastPass<Kernel> gpu::cpuFastPass<Kernel>() {                                                  \
    static const CpuFastPass<Kernel> fast = fastChooser();                                               \
    return fast;                                                                                         \
  }                                                                                                      \
  template <>                                                                                            \
  gpu::CpuFastRun<Kernel> gpu::cpuFastRun<Kernel>() {                                                    \
    static const CpuFastRun<Kernel> run = runChooser();                                                  \
    return run;                                                                                          \
  }                                                                                                      \
  template void gpu::launchOnCpu<Kernel>(EB_KERNEL_PASS_PARAMETERS);                                     \
  template void gpu::launchRunOnCpu<Kernel>(void*, const KernelRunPass*, int, const PipelineParameters&, \
                                            const SourceConnections&, const AnimatedParameters&,         \
                                            const BundledResources&, const char*)

// The launcher of a kernel with a fast variant of its passes only.
#define EB_CPU_KERNEL_UNIT_WITH_FAST(Kernel, fastChooser) \
  EB_CPU_KERNEL_UNIT_WITH_FAST_RUN(Kernel, fastChooser, gpu::noCpuFastRun<Kernel>)

// The launcher of a kernel without a fast variant.
#define EB_CPU_KERNEL_UNIT(Kernel) EB_CPU_KERNEL_UNIT_WITH_FAST(Kernel, gpu::noCpuFastPass<Kernel>)
