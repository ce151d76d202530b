# The kernel parameter blocks (header only) and the kernel registry with its dispatch for the
# CUDA and CPU backends, and the launch support every kernel's launchers share. Effects link
# the registry and fill it with their kernels; the registry links no effect.

add_library(eb_gpu_blocks INTERFACE)
target_sources(eb_gpu_blocks INTERFACE ${CMAKE_CURRENT_LIST_DIR}/KernelParameters.h)

add_library(eb_kernel_registry STATIC
  ${CMAKE_CURRENT_LIST_DIR}/KernelRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LaunchSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CpuFastPath.cpp
)
target_link_libraries(eb_kernel_registry PUBLIC eb_gpu_blocks eb_gpu_runtime eb_definition eb_logger)

# What every effect's kernel units compile with (linked privately by the effect's kernel
# library). Both backends must round alike: no contraction into fused multiply-adds behind the
# code's back (the bodies call fmaf where they mean it), no fast-math shortcuts. Square roots
# skip the errno path: no body reads errno, and the rounding is the same. Highway builds the CPU
# units for the baseline and its AVX2 target only (CpuLauncher.h, runtime/CpuInstructionSets.h;
# the fast variants add AVX3, runtime/CpuFastTargets.h); only its headers are used.
add_library(eb_cpu_kernel_units INTERFACE)
target_link_libraries(eb_cpu_kernel_units INTERFACE eb_kernel_registry)
target_compile_options(eb_cpu_kernel_units INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-ffp-contract=off -fno-fast-math -fno-math-errno>
  $<$<COMPILE_LANGUAGE:CUDA>:--fmad=false -prec-div=true -prec-sqrt=true -ftz=false>)
target_compile_definitions(eb_cpu_kernel_units INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:HWY_DISABLED_TARGETS=(HWY_SSSE3|HWY_SSE4|HWY_AVX3|HWY_AVX3_DL)>")
