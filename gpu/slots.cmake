# Named parameter slots: the slot rule shared with the block builder, the generator of the
# per-effect slot headers, and eb_parameter_slots() that runs it.

add_library(eb_parameter_slots STATIC ${CMAKE_CURRENT_LIST_DIR}/slots/ParameterSlotRule.cpp)
target_link_libraries(eb_parameter_slots PUBLIC eb_gpu_blocks eb_definition)

add_executable(eb_parameter_slot_header ${CMAKE_CURRENT_LIST_DIR}/slots/ParameterSlotHeader.cpp)
target_link_libraries(eb_parameter_slot_header PRIVATE eb_parameter_slots eb_definition)

# eb_parameter_slots(<target> <definition xml> NAMESPACE <namespace> HEADER <path>)
#
# Generates <build>/generated/<path> from the definition document: one accessor per parameter
# that takes a slot, in namespace <namespace>::slots (see gpu/slots/ParameterSlots.h). <target>
# is an interface library; whatever links it is built after the header and includes it as
# "<path>". The header is regenerated whenever the document changes.
function(eb_parameter_slots target xml_file)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "NAMESPACE;HEADER" "")
  if(NOT ARG_NAMESPACE OR NOT ARG_HEADER OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "eb_parameter_slots(${target} ${xml_file} NAMESPACE <namespace> HEADER <path>)")
  endif()
  get_filename_component(xml_path "${xml_file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(generated "${PROJECT_BINARY_DIR}/generated/${ARG_HEADER}")
  get_filename_component(generated_dir "${generated}" DIRECTORY)
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${generated_dir}"
    COMMAND eb_parameter_slot_header "${xml_path}" "${ARG_NAMESPACE}" "${generated}"
    DEPENDS "${xml_path}" eb_parameter_slot_header
    COMMENT "Naming the parameter slots of ${xml_file}"
    VERBATIM)
  add_custom_target(${target}_header DEPENDS "${generated}")
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE eb_gpu_blocks eb_gpu_runtime)
  add_dependencies(${target} ${target}_header)
endfunction()
