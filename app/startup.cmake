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

function(kestrel_add_desktop build)
  add_executable(kestrel-${build} ${PROJECT_SOURCE_DIR}/app/desktop_main.cpp)
  target_link_libraries(kestrel-${build} PRIVATE
    kestrel_startup kestrel_logos kestrel_forms_qt kestrel_ui kestrel_engine kestrel_serial
    kestrel_images kestrel_settings kestrel_notifier kestrel_app kestrel_forms
    kestrel_config_${build})
endfunction()
