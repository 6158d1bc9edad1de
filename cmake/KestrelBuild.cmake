# kestrel_add_build(<build> [CONFIG_DIR <dir>] [IMAGES <manifest>] [CLI_ONLY]): one build
# configuration from configs/<build>/, or from <dir>, carrying the images that <manifest> names,
# else the images.manifest of its own folder, else the shared images/data/images.manifest;
# CLI_ONLY leaves out the desktop program (test builds).
#
# A build is its own configuration data (configs/<build>/config.cpp and build.cmake) plus the
# image data generated from its manifest with the build's scrambling constant. Everything else is
# compiled once into the shared libraries, so a build adds one small library and its executables.
# Builds that carry the same firmware share the one manifest rather than each keeping a copy.
#
# Folders hook in by defining these functions before the builds are added:
#   kestrel_generate_images(<build> <key> <manifest> <out-var>)  generated image sources (tools/)
#   kestrel_add_cli(<build>)                          kestrel-<build>-cli (cli/)
#   kestrel_add_desktop(<build>)                      kestrel-<build> (app/; Qt, or Windows)
include(${CMAKE_CURRENT_LIST_DIR}/KestrelRelease.cmake)

# The images of the builds that carry none of their own: the example builds' firmware.
set(KESTREL_SHARED_IMAGES ${PROJECT_SOURCE_DIR}/images/data)

# kestrel_product_builds(<out-var>): the product builds, one per folder of configs/ that holds a
# build.cmake; scripts/release finds them the same way.
function(kestrel_product_builds out_var)
  file(GLOB build_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/configs/*/build.cmake)
  set(builds)
  foreach(file ${build_files})
    get_filename_component(dir ${file} DIRECTORY)
    get_filename_component(build ${dir} NAME)
    list(APPEND builds ${build})
  endforeach()
  set(${out_var} ${builds} PARENT_SCOPE)
endfunction()

# kestrel_use_builds(<target> <build>...): lets a test program run the builds' CLIs and know what
# they carry: <BUILD>_CLI is the CLI's path and <BUILD>_IMAGES the folder of the build's manifest
# (both as string literals), KESTREL_BUILD_TABLE lists {"<build>", <BUILD>_CLI, <BUILD>_IMAGES}
# of each; the target depends on the CLIs.
function(kestrel_use_builds target)
  set(table)
  foreach(build ${ARGN})
    get_property(manifest GLOBAL PROPERTY KESTREL_MANIFEST_${build})
    if(NOT manifest)
      message(FATAL_ERROR "kestrel_use_builds: no build \"${build}\"")
    endif()
    get_filename_component(images ${manifest} DIRECTORY)
    string(TOUPPER ${build} name)
    target_compile_definitions(${target} PRIVATE
      ${name}_CLI="$<TARGET_FILE:kestrel-${build}-cli>" ${name}_IMAGES="${images}")
    list(APPEND table "{\"${build}\", ${name}_CLI, ${name}_IMAGES}")
    add_dependencies(${target} kestrel-${build}-cli)
  endforeach()
  string(JOIN ", " table ${table})
  target_compile_definitions(${target} PRIVATE "KESTREL_BUILD_TABLE=${table}")
endfunction()

# kestrel_build_identity(<build>): sets KESTREL_IDENTITY to the build's display identity (its
# firmware identity, else its fallback identity, as written in configs/<build>/config.cpp) and
# KESTREL_VERSION to the four numbers of its version ("KST CB 02.07.01.05" gives 2;7;1;5), else
# to the project's version.
function(kestrel_build_identity build)
  file(READ ${PROJECT_SOURCE_DIR}/configs/${build}/config.cpp config)
  set(identity "")
  if(config MATCHES "firmwareIdentity *= *\"([^\"]*)\"")
    set(identity "${CMAKE_MATCH_1}")
  elseif(config MATCHES "Config\\( *\"([^\"]*)\"")
    set(identity "${CMAKE_MATCH_1}")
  elseif(config MATCHES "fallbackIdentity *= *\"([^\"]*)\"")
    set(identity "${CMAKE_MATCH_1}")
  elseif(config MATCHES "Config\\( *nullptr *, *\"([^\"]*)\"")
    set(identity "${CMAKE_MATCH_1}")
  endif()
  if(identity STREQUAL "")
    set(identity "kestrel-${build}")
  endif()
  set(parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} 0 0)
  if(identity MATCHES "([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    set(parts)
    foreach(number ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
      # Leading zeros would read as octal in a resource script.
      string(REGEX REPLACE "^0+([0-9])" "\\1" number "${number}")
      list(APPEND parts ${number})
    endforeach()
  endif()
  set(KESTREL_IDENTITY "${identity}" PARENT_SCOPE)
  set(KESTREL_VERSION "${parts}" PARENT_SCOPE)
endfunction()

function(kestrel_add_build build)
  cmake_parse_arguments(BUILD "CLI_ONLY" "CONFIG_DIR;IMAGES" "" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/configs/${build})
  if(BUILD_CONFIG_DIR)
    set(dir ${BUILD_CONFIG_DIR})
  endif()
  set(manifest ${KESTREL_SHARED_IMAGES}/images.manifest)
  if(BUILD_IMAGES)
    set(manifest ${BUILD_IMAGES})
  elseif(EXISTS ${dir}/images.manifest)
    set(manifest ${dir}/images.manifest)
  endif()
  set_property(GLOBAL PROPERTY KESTREL_MANIFEST_${build} ${manifest})
  if(NOT EXISTS ${dir}/build.cmake)
    message(FATAL_ERROR "${dir}/build.cmake is missing")
  endif()
  include(${dir}/build.cmake)
  foreach(var KESTREL_SCRAMBLE_KEY KESTREL_ACCESS_STRING)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "configs/${build}/build.cmake must set ${var}")
    endif()
  endforeach()
  string(LENGTH "${KESTREL_ACCESS_STRING}" access_length)
  if(NOT access_length EQUAL 15)
    message(FATAL_ERROR "configs/${build}: the access string must have 15 characters")
  endif()

  set(sources ${dir}/config.cpp)
  if(COMMAND kestrel_generate_images)
    set(KESTREL_BUILD_CONFIG_DIR ${dir})
    kestrel_generate_images(${build} ${KESTREL_SCRAMBLE_KEY} ${manifest} image_sources)
    list(APPEND sources ${image_sources})
  endif()
  # Object files rather than an archive: the shared libraries refer to the build's data, and
  # objects link whatever the order of the libraries on the link line.
  add_library(kestrel_config_${build} OBJECT ${sources})
  target_include_directories(kestrel_config_${build} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(kestrel_config_${build} PRIVATE
    KESTREL_SCRAMBLE_KEY=${KESTREL_SCRAMBLE_KEY}
    KESTREL_ACCESS_STRING="${KESTREL_ACCESS_STRING}")

  if(COMMAND kestrel_add_cli)
    kestrel_add_cli(${build})
  endif()
  if(KESTREL_DESKTOP AND NOT BUILD_CLI_ONLY AND COMMAND kestrel_add_desktop)
    kestrel_add_desktop(${build})
  endif()
  # A build of configs/ is released; a test's own build is not.
  if(NOT BUILD_CONFIG_DIR)
    kestrel_add_release(${build})
  endif()
endfunction()
