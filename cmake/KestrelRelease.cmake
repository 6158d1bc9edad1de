# kestrel_add_release(<build>): what scripts/release packs for a build. The Windows tree gets
# release/kestrel-<build>.wxs, the installer's source with the build's identity, version and
# upgrade code; the Linux tree installs the build's programs and the desktop program's menu entry
# as the install component <build> and gets release/kestrel-<build>.cpack, the Debian package's
# CPack configuration.

# The upgrade code ties every version of a build's installer together, so that a newer one
# replaces the installed one. It is derived from the build's name, never stored: renaming a
# build's folder makes it a new product.
set(KESTREL_UPGRADE_NAMESPACE f6d25192-75cd-454f-b45d-7160795e07a3)

# Packing a build's programs builds those programs, not the whole tree with its tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

function(kestrel_add_release build)
  kestrel_build_identity(${build})
  list(JOIN KESTREL_VERSION "." version)
  set(release ${CMAKE_BINARY_DIR}/release)
  file(WRITE ${release}/kestrel-${build}.version "${version}\n")
  if(WIN32)
    string(UUID upgrade_code NAMESPACE ${KESTREL_UPGRADE_NAMESPACE} NAME kestrel-${build}
           TYPE SHA1 UPPER)
    string(UUID folder_component NAMESPACE ${KESTREL_UPGRADE_NAMESPACE} NAME "Kestrel folder"
           TYPE SHA1 UPPER)
    # Windows Installer compares only the first three numbers of a version: every version that
    # shares them with this one counts as older and is replaced.
    list(GET KESTREL_VERSION 0 major)
    list(GET KESTREL_VERSION 1 minor)
    list(GET KESTREL_VERSION 2 third)
    math(EXPR third "${third} + 1")
    set(next_version ${major}.${minor}.${third})
    set(identity "${KESTREL_IDENTITY}")
    foreach(pair "&;&amp;" "<;&lt;" ">;&gt;" "\";&quot;")
      list(GET pair 0 from)
      list(GET pair 1 to)
      string(REPLACE "${from}" "${to}" identity "${identity}")
    endforeach()
    # wixl finds a source file only by a path relative to the installer's source.
    file(RELATIVE_PATH icon ${release} ${CMAKE_BINARY_DIR}/app/resources/kestrel.ico)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/installer.wxs.in
                   ${release}/kestrel-${build}.wxs @ONLY)
  else()
    set(identity "${KESTREL_IDENTITY}")
    if(TARGET kestrel-${build}-cli)
      install(TARGETS kestrel-${build}-cli RUNTIME DESTINATION bin COMPONENT ${build})
    endif()
    if(TARGET kestrel-${build})
      # The desktop program comes with its entry in the desktop's application menu.
      install(TARGETS kestrel-${build} RUNTIME DESTINATION bin COMPONENT ${build})
      configure_file(${PROJECT_SOURCE_DIR}/packaging/desktop-entry.in
                     ${release}/kestrel-${build}.desktop @ONLY)
      install(FILES ${release}/kestrel-${build}.desktop DESTINATION share/applications
              COMPONENT ${build})
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/debian.cpack.in
                   ${release}/kestrel-${build}.cpack @ONLY)
  endif()
endfunction()
