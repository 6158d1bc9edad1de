# Start-up of the desktop programs, their logos, and kestrel_add_desktop(<build>), which makes the
# desktop program kestrel-<build> of a build configuration.
add_library(kestrel_startup STATIC startup.cpp)
kestrel_platform_sources(kestrel_startup)
target_include_directories(kestrel_startup PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kestrel_startup PUBLIC kestrel_ui kestrel_notifier kestrel_app kestrel_forms
                      kestrel_platform)

if(Qt6_FOUND)
  # The logos that the windows' images name, compiled into every program that links this.
  qt_add_resources(logo_sources resources/logos.qrc)
  add_library(kestrel_logos OBJECT ${logo_sources})
  target_link_libraries(kestrel_logos PRIVATE Qt6::Core)
endif()

if(WIN32)
  enable_language(RC)
  # The Win32 renderer of the window components comes with the programs that draw with it.
  if(NOT TARGET kestrel_forms_win32)
    add_subdirectory(${PROJECT_SOURCE_DIR}/forms/win32 ${CMAKE_BINARY_DIR}/forms/win32)
  endif()
  # The resources every Windows desktop program carries: the logos as 32-bit bitmaps that keep
  # their transparency, the icon cut from the primary logo's mark, and the manifest.
  set(resources ${CMAKE_CURRENT_SOURCE_DIR}/resources)
  set(pictures ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(picture_files ${pictures}/logo_primary.bmp ${pictures}/logo_alternative.bmp
                    ${pictures}/kestrel.ico)
  find_program(KESTREL_CONVERT convert REQUIRED)
  add_custom_command(
    OUTPUT ${picture_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pictures}
    COMMAND ${KESTREL_CONVERT} ${resources}/logo_primary.png -type TrueColorAlpha
            -define bmp:format=bmp4 ${pictures}/logo_primary.bmp
    COMMAND ${KESTREL_CONVERT} ${resources}/logo_alternative.png -type TrueColorAlpha
            -define bmp:format=bmp4 ${pictures}/logo_alternative.bmp
    COMMAND ${KESTREL_CONVERT} ${resources}/logo_primary.png -crop 44x45+0+0 +repage
            -background none -gravity center -extent 45x45 -resize 48x48
            -define icon:auto-resize=48,32,16 ${pictures}/kestrel.ico
    DEPENDS ${resources}/logo_primary.png ${resources}/logo_alternative.png
    VERBATIM)
  configure_file(resources/desktop.rc.in ${pictures}/desktop.rc @ONLY)
  set_source_files_properties(${pictures}/desktop.rc PROPERTIES
    OBJECT_DEPENDS "${picture_files};${resources}/desktop.manifest")
  add_library(kestrel_desktop_resources OBJECT ${pictures}/desktop.rc)
endif()

# The version resource of a build's Windows program, from the version that its identity names
# (the last four numbers of "KST CB 02.07.01.05"), else the project's.
function(kestrel_version_resource build out)
  kestrel_build_identity(${build})
  set(identity "${KESTREL_IDENTITY}")
  set(parts ${KESTREL_VERSION})
  string(REPLACE ";" "," version_commas "${parts}")
  string(REPLACE ";" "." version_dots "${parts}")
  set(file ${CMAKE_BINARY_DIR}/app/resources/version-${build}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/app/resources/version.rc.in ${file} @ONLY)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

function(kestrel_add_desktop build)
  if(WIN32)
    # A program of the windows subsystem: no console opens with it.
    kestrel_version_resource(${build} version_resource)
    add_executable(kestrel-${build} WIN32 ${PROJECT_SOURCE_DIR}/app/desktop_main_win32.cpp
                   ${version_resource} $<TARGET_OBJECTS:kestrel_desktop_resources>)
    set(renderer kestrel_forms_win32)
  else()
    add_executable(kestrel-${build} ${PROJECT_SOURCE_DIR}/app/desktop_main.cpp)
    set(renderer kestrel_logos kestrel_forms_qt)
  endif()
  target_link_libraries(kestrel-${build} PRIVATE
    kestrel_startup ${renderer} kestrel_ui kestrel_engine kestrel_serial kestrel_images
    kestrel_settings kestrel_notifier kestrel_app kestrel_forms kestrel_config_${build})
endfunction()
