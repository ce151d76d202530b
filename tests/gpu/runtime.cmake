# The runtime layer's CPU backend.
# The shared texture arithmetic (linear filtering, matte values) is tested beside it, the
# per-lane forms for the instruction set the test is built for, without contraction like the
# kernel units.
add_executable(gpu_runtime_tests
  ${CMAKE_CURRENT_LIST_DIR}/CpuTextureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CpuRuntimeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinearFilterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MatteValueTest.cpp
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/LinearFilterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MatteValueTest.cpp
                            PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
target_link_libraries(gpu_runtime_tests PRIVATE eb_gpu_runtime eb_test_support GTest::gtest_main)
eb_discover_tests(gpu_runtime_tests)

# The render buffer manager and the final blend pass on the CPU backend.
add_executable(gpu_buffers_tests
  ${CMAKE_CURRENT_LIST_DIR}/RenderBufferManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FinalProcessingTest.cpp
)
target_link_libraries(gpu_buffers_tests PRIVATE eb_gpu_buffers eb_test_support GTest::gtest_main)
eb_discover_tests(gpu_buffers_tests)

# CUDA output against the CPU backend's, on a machine with a CUDA device (label "gpu");
# without a device every test skips.
if(EDGE_BLEED_HAS_CUDA)
  add_executable(gpu_cuda_compare_tests
    ${CMAKE_CURRENT_LIST_DIR}/CudaCompareTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompareKernelsCpu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompareKernels.cu
  )
  target_link_libraries(gpu_cuda_compare_tests PRIVATE eb_gpu_buffers eb_test_support GTest::gtest_main)
  set_target_properties(gpu_cuda_compare_tests PROPERTIES CUDA_SEPARABLE_COMPILATION OFF)
  eb_discover_tests(gpu_cuda_compare_tests PROPERTIES LABELS gpu)
endif()

# The render action's status for a failed frame (no GPU needed for the CUDA rows).
add_executable(gpu_render_status_tests ${CMAKE_CURRENT_LIST_DIR}/RenderStatusTest.cpp)
target_link_libraries(gpu_render_status_tests PRIVATE eb_render_status GTest::gtest_main)
eb_discover_tests(gpu_render_status_tests)
