# The renderer's own parts: command line, picture files (through OpenImageIO, with the checks
# made before it reads them and outputs written atomically), parameter settings from text and
# the render loop. A library so tests can use them. Only the renderer links OpenImageIO: the
# plug-in bundle stays free of it (a host may carry its own copy). The renderer reads preset
# files by the presets' own rule (eb_presets) to say why a preset could not be loaded.
# Debian's CMake package of OpenImageIO also names its command-line tools, which live in another
# package, so the library and headers are found directly.
if(NOT TARGET edge_bleed_oiio)
  find_path(EDGE_BLEED_OIIO_INCLUDE_DIR OpenImageIO/imageio.h REQUIRED)
  find_library(EDGE_BLEED_OIIO_LIBRARY OpenImageIO REQUIRED)
  find_library(EDGE_BLEED_OIIO_UTIL_LIBRARY OpenImageIO_Util REQUIRED)
  add_library(edge_bleed_oiio INTERFACE IMPORTED GLOBAL)
  target_include_directories(edge_bleed_oiio INTERFACE ${EDGE_BLEED_OIIO_INCLUDE_DIR})
  target_link_libraries(edge_bleed_oiio INTERFACE ${EDGE_BLEED_OIIO_LIBRARY} ${EDGE_BLEED_OIIO_UTIL_LIBRARY})
endif()
# Frame lists on their own: they need nothing but the error type.
add_library(ofx_frame_list STATIC ${CMAKE_CURRENT_LIST_DIR}/FrameList.cpp)
target_link_libraries(ofx_frame_list PUBLIC openfx_headers)
add_library(ofx_render_command STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AtomicOutputFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundJob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExistingOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirstFrameStart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameInputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FramePipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameSequence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageWindows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureFileCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PicturePool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderCommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParamSetting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresetFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderSummary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderThreads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StaleTemporaryFiles.cpp)
target_link_libraries(ofx_render_command PUBLIC ofx_host ofx_frame_list PRIVATE edge_bleed_oiio eb_presets)
target_link_libraries(edge_bleed_render PRIVATE ofx_render_command)

# Compares two pictures; the GPU check uses it to set CUDA renders against CPU renders.
add_executable(edge_bleed_image_diff ${CMAKE_CURRENT_LIST_DIR}/ImageDiffMain.cpp)
target_link_libraries(edge_bleed_image_diff PRIVATE ofx_render_command)

# The farm command: submits a shot to Slurm as chunks of the renderer and reports it (Python 3,
# standard library only). Copied beside the renderer in the build, where it finds it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/edge_bleed_farm.py ${CMAKE_CURRENT_BINARY_DIR}/edge_bleed_farm COPYONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Installed together: bin/edge_bleed_render and bin/edge_bleed_farm.
include(GNUInstallDirs)
install(TARGETS edge_bleed_render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/edge_bleed_farm.py DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME edge_bleed_farm)
