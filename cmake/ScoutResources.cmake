# The resource root of the build tree: the source res/ folder copied into
# res/ beside the morvane-scout executable, plus the demo packet files that
# demo-packets writes into res/packets/ there. The program finds it on its
# own; a test that needs it reads SCOUT_RESOURCE_ROOT (its path) and
# depends on the target scout-resources.
get_target_property(scout_program_dir morvane-scout BINARY_DIR)
get_target_property(scout_runtime_dir morvane-scout RUNTIME_OUTPUT_DIRECTORY)
if(scout_runtime_dir)
  set(scout_program_dir "${scout_runtime_dir}")
endif()
set(SCOUT_RESOURCE_ROOT "${scout_program_dir}/res")

file(GLOB_RECURSE scout_source_resources CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/res" "${CMAKE_SOURCE_DIR}/res/*")
set(scout_copied_resources "")
foreach(f ${scout_source_resources})
  add_custom_command(
    OUTPUT "${SCOUT_RESOURCE_ROOT}/${f}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/res/${f}" "${SCOUT_RESOURCE_ROOT}/${f}"
    DEPENDS "${CMAKE_SOURCE_DIR}/res/${f}"
    VERBATIM)
  list(APPEND scout_copied_resources "${SCOUT_RESOURCE_ROOT}/${f}")
endforeach()

set(scout_packets_stamp "${CMAKE_BINARY_DIR}/demo-packets.stamp")
add_custom_command(
  OUTPUT "${scout_packets_stamp}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${SCOUT_RESOURCE_ROOT}/packets"
  COMMAND demo-packets "${SCOUT_RESOURCE_ROOT}"
  COMMAND ${CMAKE_COMMAND} -E touch "${scout_packets_stamp}"
  DEPENDS demo-packets
  COMMENT "Writing the demo packet files"
  VERBATIM)

add_custom_target(scout-resources DEPENDS ${scout_copied_resources} "${scout_packets_stamp}")
add_dependencies(morvane-scout scout-resources)
foreach(t test_app tsan_app test_app_controller tsan_app_controller test_app_ui_scene)
  if(TARGET ${t})
    add_dependencies(${t} scout-resources)
    target_compile_definitions(${t} PRIVATE SCOUT_RESOURCE_ROOT="${SCOUT_RESOURCE_ROOT}")
  endif()
endforeach()
