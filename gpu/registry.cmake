# The kernel parameter blocks (header only) and the kernel registry with its dispatch for the
# CUDA and CPU backends, and the launch support every kernel's launchers share. Effects link
# the registry and fill it with their kernels; the registry links no effect.

add_library(eb_gpu_blocks INTERFACE)
target_sources(eb_gpu_blocks INTERFACE ${CMAKE_CURRENT_LIST_DIR}/KernelParameters.h)

add_library(eb_kernel_registry STATIC
  ${CMAKE_CURRENT_LIST_DIR}/KernelRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LaunchSupport.cpp
)
target_link_libraries(eb_kernel_registry PUBLIC eb_gpu_blocks eb_gpu_runtime eb_definition eb_logger)
