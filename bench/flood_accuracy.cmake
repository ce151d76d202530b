# The jump flood's accuracy against an exact nearest-seed reference and its frame time, from
# 1920x1080 to 7680x4320 on the CPU backend (bench_flood_accuracy).
add_executable(bench_flood_accuracy
  ${CMAKE_CURRENT_LIST_DIR}/FloodAccuracyBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/edge_bleed/support/KernelRig.cpp
)
target_link_libraries(bench_flood_accuracy PRIVATE eb_kernel_registry eb_edge_bleed_kernels eb_edge_bleed_definition eb_parameter_slots
                      eb_gpu_runtime Threads::Threads)
