# The resource root of the build tree: the source res/ folder copied into
# res/ beside the morvane-scout executable, the images rendered from their
# SVG sources in res-src/ (listed in res-src/images.txt), plus the demo packet
# files that demo-packets writes into res/packets/ there. The program finds it on its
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

# Each listed image is rendered at the width and height its SVG declares.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(scout_image_list "${CMAKE_SOURCE_DIR}/res-src/images.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${scout_image_list}")
file(STRINGS "${scout_image_list}" scout_image_rows REGEX "^[^#]")
set(scout_rendered_images "")
set(scout_listed_images "")
foreach(row ${scout_image_rows})
  string(REPLACE "\t" ";" fields "${row}")
  list(GET fields 0 image_name)
  list(GET fields 1 image_folder)
  list(GET fields 2 image_size)
  string(REPLACE "x" ", " image_size "${image_size}")
  string(APPEND scout_listed_images "    {\"${image_name}\", \"${image_folder}\", ${image_size}},\n")
  get_filename_component(image_stem "${image_name}" NAME_WLE)
  set(image_source "${CMAKE_SOURCE_DIR}/res-src/${image_stem}.svg")
  set(image_output "${SCOUT_RESOURCE_ROOT}/${image_folder}/${image_name}")
  add_custom_command(
    OUTPUT "${image_output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${SCOUT_RESOURCE_ROOT}/${image_folder}"
    COMMAND ${RSVG_CONVERT} --format=png --output "${image_output}" "${image_source}"
    DEPENDS "${image_source}"
    VERBATIM)
  list(APPEND scout_rendered_images "${image_output}")
endforeach()

# The same list for the program, which checks each image at launch and
# keeps a failed image's listed size (services/ListedImages.h).
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/ListedImages.inc"
     CONTENT "// Made by cmake/ScoutResources.cmake from res-src/images.txt.\n${scout_listed_images}")
target_include_directories(scout PRIVATE "${CMAKE_BINARY_DIR}/generated")

# Every image on one grey sheet with its name, for looking them over.
set(scout_contact_sheet "${CMAKE_BINARY_DIR}/res-contact-sheet.png")
add_custom_command(
  OUTPUT "${scout_contact_sheet}"
  COMMAND ${CMAKE_SOURCE_DIR}/tools/contact_sheet/contact_sheet.py "${scout_image_list}" "${SCOUT_RESOURCE_ROOT}" "${scout_contact_sheet}"
  DEPENDS ${scout_rendered_images} "${CMAKE_SOURCE_DIR}/tools/contact_sheet/contact_sheet.py"
  COMMENT "Drawing the image contact sheet"
  VERBATIM)
add_custom_target(scout-contact-sheet ALL DEPENDS "${scout_contact_sheet}")

set(scout_packets_stamp "${CMAKE_BINARY_DIR}/demo-packets.stamp")
add_custom_command(
  OUTPUT "${scout_packets_stamp}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${SCOUT_RESOURCE_ROOT}/packets"
  COMMAND demo-packets "${SCOUT_RESOURCE_ROOT}"
  COMMAND ${CMAKE_COMMAND} -E touch "${scout_packets_stamp}"
  DEPENDS demo-packets
  COMMENT "Writing the demo packet files"
  VERBATIM)

# The interface fonts, made from Debian's font packages (tools/fonts).
set(scout_font_files
  "${SCOUT_RESOURCE_ROOT}/fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf"
  "${SCOUT_RESOURCE_ROOT}/fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf")
file(GLOB scout_localization_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/res/localization/*.json")
add_custom_command(
  OUTPUT ${scout_font_files}
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tools/fonts/make_fonts.py" "${SCOUT_RESOURCE_ROOT}/fonts"
          "${CMAKE_SOURCE_DIR}/res/localization"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/fonts/make_fonts.py" ${scout_localization_files}
  COMMENT "Making the interface fonts"
  VERBATIM)

add_custom_target(scout-resources DEPENDS ${scout_copied_resources} ${scout_rendered_images} "${scout_packets_stamp}"
                  ${scout_font_files})
add_dependencies(morvane-scout scout-resources)
# The test programs that read the build's resource folder, one a line.
foreach(t
        test_app
        tsan_app
        test_app_controller
        tsan_app_controller
        test_app_ui_scene
        test_app_ui_scene_metal
        test_app_ui_views
        tsan_app_ui_views
        test_app_ui_views_layers
        test_app_ui_views_layers_metal
        test_app_ui_dialogs
        test_app_ui_menus
        test_app_ui_menus_metal
        test_app_ui_report
        test_app_ui_report_metal
        test_app_ui_accesspoints
        tsan_app_ui_accesspoints
        test_app_ui_connection
        test_res
        test_engine_2d
        test_engine_2d_metal
    )
  if(TARGET ${t})
    add_dependencies(${t} scout-resources)
    target_compile_definitions(${t} PRIVATE SCOUT_RESOURCE_ROOT="${SCOUT_RESOURCE_ROOT}")
  endif()
endforeach()

# The image check reads the rendered PNGs back.
if(TARGET test_res)
  find_package(PNG REQUIRED)
  target_link_libraries(test_res PRIVATE PNG::PNG)
endif()
