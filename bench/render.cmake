# The command-line renderer's time per frame (bench_render): runs the renderer built here, and
# optionally another one beside it, on generated OpenEXR inputs.
add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/RenderBench.cpp)
target_link_libraries(bench_render PRIVATE ofx_render_command edge_bleed_oiio)
target_compile_definitions(bench_render PRIVATE
  RENDER_BENCH_TOOL="$<TARGET_FILE:edge_bleed_render>"
  RENDER_BENCH_BUNDLE="${EDGE_BLEED_BUNDLE_DIR}")
add_dependencies(bench_render edge_bleed_render edge_bleed_plugin)
