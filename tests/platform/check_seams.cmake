# Fails when a source file of the programs includes a POSIX header outside the POSIX platform
# files (*_posix.* and *_linux.*) or a Windows header outside the Windows ones (*_win32.* and the
# Windows backend of the window components in a win32/ folder), or when the serial link includes
# the window components.
# Run as: cmake -DSOURCE_DIR=<tree> -P check_seams.cmake
set(folders app cli engine forms images notifier platform serial settings tools ui)
set(posix_header
    "#include <(unistd|fcntl|poll|termios|strings|signal|limits|dirent|pwd|grp|dlfcn|pthread|pty|netdb|netinet/[a-z_]+|arpa/[a-z_]+|sys/[a-z_]+)\\.h>")
set(windows_c_header "#include <(fcntl|sys/stat|sys/types|sys/timeb|sys/utime)\\.h>")
# Compared in lower case: Windows headers are spelt either way (<Windows.h>, <windows.h>).
set(windows_header
    "#include <(windows|winsock2?|ws2tcpip|ws2def|mswsock|iphlpapi|setupapi|cfgmgr32|devguid|initguid|winreg|winbase|winuser|wingdi|winerror|wincon|winioctl|commctrl|commdlg|shellapi|shlobj|shlwapi|objbase|ole2|dbt|ntddser|io|conio|direct|process|tchar|uxtheme|dwmapi)\\.h>")
set(faults)
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    file(STRINGS ${source} includes REGEX "^#include")
    if(NOT name MATCHES "_(posix|linux)$")
      foreach(line ${includes})
        # The Windows C library has a few of them as well.
        if(line MATCHES "${posix_header}" AND
           NOT (name MATCHES "_win32$" AND line MATCHES "${windows_c_header}"))
          list(APPEND faults "${source}: ${line}")
        endif()
      endforeach()
    endif()
    if(NOT name MATCHES "_win32$" AND NOT source MATCHES "/win32/")
      foreach(line ${includes})
        string(TOLOWER "${line}" lower)
        if(lower MATCHES "${windows_header}")
          list(APPEND faults "${source}: ${line}")
        endif()
      endforeach()
    endif()
    if(folder STREQUAL "serial")
      foreach(line ${includes})
        if(line MATCHES "\"forms/")
          list(APPEND faults "${source}: ${line}")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()
if(faults)
  # One line each, as written: an error message would be wrapped at the width of the path.
  foreach(fault ${faults})
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} includes outside their seams")
endif()
