# The Edge Bleed kernels (eb_edge_bleed_kernels). Each per-pixel body is a header that
# g++ compiles into the kernel's CPU unit (<kernel>_cpu.cpp, with its fast CPU variant in
# <kernel>_fast.cpp) and, with the CUDA backend, nvcc into its CUDA unit (<kernel>.cu);
# EdgeBleedKernels.cpp registers both launchers under the kernel's file name.

add_library(eb_edge_bleed_kernel_units STATIC
  ${CMAKE_CURRENT_LIST_DIR}/EdgeBleedKernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jfa_core_cpu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jfa_blur_cpu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edge_bleed_cpu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jfa_core_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jfa_blur_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edge_bleed_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail_blur_cpu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail_cpu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail_blur_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smooth_fill_cpu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smooth_fill_fast.cpp
)
# The fast CPU variants (<kernel>_fast.cpp, offered each pass before the body) are vector code:
# optimise them in every build type.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/jfa_core_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jfa_blur_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edge_bleed_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail_blur_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smooth_fill_fast.cpp
  PROPERTIES COMPILE_OPTIONS "-O2")
target_link_libraries(eb_edge_bleed_kernel_units PUBLIC eb_edge_bleed_slots eb_kernel_registry eb_gpu_blocks
                      eb_gpu_runtime eb_logger)
# The compile options every kernel unit needs (gpu/registry.cmake).
target_link_libraries(eb_edge_bleed_kernel_units PRIVATE eb_cpu_kernel_units)

if(EDGE_BLEED_HAS_CUDA)
  target_sources(eb_edge_bleed_kernel_units PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/jfa_core.cu
    ${CMAKE_CURRENT_LIST_DIR}/jfa_blur.cu
    ${CMAKE_CURRENT_LIST_DIR}/edge_bleed.cu
    ${CMAKE_CURRENT_LIST_DIR}/detail_blur.cu
    ${CMAKE_CURRENT_LIST_DIR}/detail.cu
    ${CMAKE_CURRENT_LIST_DIR}/smooth_fill.cu)
endif()

# Nothing calls the kernels by name: they register themselves while the module loads, so
# whatever links them takes the whole archive.
add_library(eb_edge_bleed_kernels INTERFACE)
target_link_libraries(eb_edge_bleed_kernels INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,eb_edge_bleed_kernel_units>")
