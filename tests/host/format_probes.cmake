# Probe plug-ins for pixel formats, progress, the timeline and the renderer's threads: small C
# plug-ins, one bundle per behaviour, and the tests that drive them through the host library and
# the renderer.
set(host_format_probe_dir "${CMAKE_CURRENT_BINARY_DIR}/format_probes")

function(host_format_probe name source)
  add_library(${name} MODULE ${source})
  target_link_libraries(${name} PRIVATE openfx_headers m)
  target_compile_definitions(${name} PRIVATE PROBE_ID="com.test.${name}" ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".ofx" C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY "${host_format_probe_dir}/${name}.ofx.bundle/Contents/Linux-x86-64")
  set(host_format_probes ${host_format_probes} ${name} PARENT_SCOPE)
endfunction()

set(host_format_probes)
# An invert per pixel format: PROBE_SOURCE_DEPTH, PROBE_OUTPUT_DEPTH, PROBE_COMPONENTS.
host_format_probe(byte_probe depth_probe.c
  PROBE_SOURCE_DEPTH=kOfxBitDepthByte PROBE_OUTPUT_DEPTH=kOfxBitDepthByte PROBE_COMPONENTS=kOfxImageComponentRGBA)
host_format_probe(short_probe depth_probe.c
  PROBE_SOURCE_DEPTH=kOfxBitDepthShort PROBE_OUTPUT_DEPTH=kOfxBitDepthShort PROBE_COMPONENTS=kOfxImageComponentRGBA)
host_format_probe(float_probe depth_probe.c
  PROBE_SOURCE_DEPTH=kOfxBitDepthFloat PROBE_OUTPUT_DEPTH=kOfxBitDepthFloat PROBE_COMPONENTS=kOfxImageComponentRGBA)
host_format_probe(alpha_probe depth_probe.c
  PROBE_SOURCE_DEPTH=kOfxBitDepthShort PROBE_OUTPUT_DEPTH=kOfxBitDepthShort PROBE_COMPONENTS=kOfxImageComponentAlpha)
host_format_probe(mixed_probe depth_probe.c
  PROBE_SOURCE_DEPTH=kOfxBitDepthShort PROBE_OUTPUT_DEPTH=kOfxBitDepthByte PROBE_COMPONENTS=kOfxImageComponentRGBA)
# The same request without multiple clip depths: every clip takes the output's depth.
host_format_probe(shared_probe depth_probe.c PROBE_SHARED_DEPTHS
  PROBE_SOURCE_DEPTH=kOfxBitDepthShort PROBE_OUTPUT_DEPTH=kOfxBitDepthByte PROBE_COMPONENTS=kOfxImageComponentRGBA)
# Half floats are a depth this host does not give.
host_format_probe(half_probe depth_probe.c
  PROBE_SOURCE_DEPTH=kOfxBitDepthHalf PROBE_OUTPUT_DEPTH=kOfxBitDepthHalf PROBE_COMPONENTS=kOfxImageComponentRGBA)
# RGB is a component set this host does not give.
host_format_probe(rgb_probe depth_probe.c
  PROBE_SOURCE_DEPTH=kOfxBitDepthFloat PROBE_OUTPUT_DEPTH=kOfxBitDepthFloat PROBE_COMPONENTS=kOfxImageComponentRGB)
host_format_probe(progress_v1_probe progress_probe.c PROBE_PROGRESS_VERSION=1)
host_format_probe(progress_v2_probe progress_probe.c PROBE_PROGRESS_VERSION=2)
host_format_probe(threads_probe probes/threads_probe.c)

add_executable(host_format_test PixelFormatTest.cpp ProgressTimelineTest.cpp RenderThreadsTest.cpp)
target_link_libraries(host_format_test PRIVATE ofx_host ofx_render_command eb_test_support GTest::gtest_main)
target_compile_definitions(host_format_test PRIVATE
  FORMAT_PROBE_DIR="${host_format_probe_dir}"
  RENDER_TOOL="$<TARGET_FILE:edge_bleed_render>")
add_dependencies(host_format_test ${host_format_probes} edge_bleed_render)
eb_discover_tests(host_format_test)
