# Packages built by CPack from the install rules: `cpack -G DEB` in a Linux build gives
# zirkona_<version>_<arch>.deb (and zirkona-window_... when the window program is built), `cpack -G ZIP`
# in the Windows build gives zirkona-<version>-win32.zip.
#
# The programs are built hardened as Debian builds its packages (fortified C library calls where
# optimised, relocations read-only and bound at start), and the packages carry them stripped and
# without the compilers' .comment notes.
set(ZIRKONA_MAINTAINER "Zirkona developers <zirkona@users.noreply.invalid>"
    CACHE STRING "The maintainer named in the packages")

set(CPACK_PACKAGE_NAME zirkona)
set(CPACK_PACKAGE_VENDOR "The Zirkona developers")
set(CPACK_PACKAGE_CONTACT "${ZIRKONA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "smallest circle enclosing the points of a text file")
  # One folder in the zip: the program, a README for Windows and the licence, as text files with
  # CR LF line ends.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "zirkona-${PROJECT_VERSION}-win32")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  foreach(text "packaging/README-windows.txt:README.txt" "LICENSE:LICENSE.txt")
    string(REPLACE ":" ";" names "${text}")
    list(GET names 0 source)
    list(GET names 1 target)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${source}")
    file(READ "${PROJECT_SOURCE_DIR}/${source}" content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE "${PROJECT_BINARY_DIR}/packaging/${target}" "${content}")
    install(FILES "${PROJECT_BINARY_DIR}/packaging/${target}" DESTINATION . COMPONENT console)
  endforeach()
else()
  # Hardening, for every program and the code linked into it.
  if(NOT ZIRKONA_SANITIZE)
    target_compile_options(zirkona_options INTERFACE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  endif()
  target_link_options(zirkona_options INTERFACE -Wl,-z,relro -Wl,-z,now)
  foreach(program zirkona zirkona-plot zirkona-hull zirkona.window)
    if(TARGET ${program})
      add_custom_command(TARGET ${program} POST_BUILD
                         COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${program}>)
    endif()
  endforeach()

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL console)
  if(TARGET zirkona.window)
    list(APPEND CPACK_COMPONENTS_ALL window)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME zirkona)
  # The first line of each description is the package's summary; CPack indents the lines after it.
  set(CPACK_DEBIAN_CONSOLE_DESCRIPTION
      "smallest circle enclosing the points of a text file\n\
Zirkona reads a text file of points (one x y pair a line) and writes a\n\
ten-line result file: the centre and radius of the smallest enclosing\n\
circle, the number of points and the three points of the last circle built\n\
through three points. It is a batch tool: zirkona IN OUT, one run, no\n\
questions asked. zirkona-plot draws the points and the circle as SVG.")
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME zirkona-window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION science)
  # Its man page is the console package's.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "zirkona (= ${PROJECT_VERSION})")
  # Its font, Arial, is Liberation Sans where Arial itself is not installed.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS fonts-liberation)
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION
      "smallest circle enclosing the points of a text file, in a desktop window\n\
zirkona.window does what zirkona does, with a window while it runs and\n\
message boxes for what it reports, for users who start it from a file\n\
manager, a launcher or another desktop program.")

  # Each package carries its copyright file and changelog where Debian expects them.
  configure_file("${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${PROJECT_BINARY_DIR}/packaging/copyright" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog" "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
  add_custom_command(
    OUTPUT "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
    COMMAND gzip -9nc "${PROJECT_BINARY_DIR}/packaging/changelog" > "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
    DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog")
  add_custom_target(zirkona_changelog ALL DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
  foreach(component console window)
    set(package zirkona)
    if(component STREQUAL window)
      set(package zirkona-window)
    endif()
    install(FILES "${PROJECT_BINARY_DIR}/packaging/copyright" "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
            DESTINATION share/doc/${package} COMPONENT ${component})
  endforeach()
  # The README with what it shows and points to: its pictures and the example files, where its
  # links find them.
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION share/doc/zirkona COMPONENT console)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/" DESTINATION share/doc/zirkona/docs COMPONENT console
          FILES_MATCHING PATTERN "*.png")
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/" DESTINATION share/doc/zirkona/examples COMPONENT console)
  # What lintian is told about the programs' texts, and about the static program where it is one.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/zirkona.lintian-overrides")
  file(READ "${PROJECT_SOURCE_DIR}/cmake/zirkona.lintian-overrides" overrides)
  if(NOT ZIRKONA_FULLY_STATIC OR ZIRKONA_SANITIZE)
    string(REGEX REPLACE "# Static:.*" "" overrides "${overrides}")
  endif()
  file(WRITE "${PROJECT_BINARY_DIR}/packaging/zirkona.lintian-overrides" "${overrides}")
  install(FILES "${PROJECT_BINARY_DIR}/packaging/zirkona.lintian-overrides" DESTINATION share/lintian/overrides
          RENAME zirkona COMPONENT console)
  if(TARGET zirkona.window)
    # The window program on a desktop: offered to open a text file of points, with the project's
    # icon; it writes NAME.circle.txt beside the file.
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/zirkona-window.desktop" DESTINATION share/applications
            COMPONENT window)
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/zirkona.svg" DESTINATION share/icons/hicolor/scalable/apps
            COMPONENT window)
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/zirkona-window.lintian-overrides"
            DESTINATION share/lintian/overrides RENAME zirkona-window COMPONENT window)
  endif()
  # The library: libzirkona1 (the shared library), libzirkona-dev (headers, the static library, the
  # CMake package and the pkg-config file) and, where the module is built, python3-zirkona.
  list(APPEND CPACK_COMPONENTS_ALL library development)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libzirkona${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  # Its shlibs file and the ldconfig trigger (CPack's own shlibs would add maintainer scripts that
  # call ldconfig), and what lintian is told.
  file(WRITE "${PROJECT_BINARY_DIR}/packaging/library/shlibs"
       "libzirkona ${PROJECT_VERSION_MAJOR} libzirkona${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})\n")
  file(WRITE "${PROJECT_BINARY_DIR}/packaging/library/triggers" "activate-noawait ldconfig\n")
  # CPack adds maintainer scripts that call ldconfig wherever it looks into the shared libraries
  # for their dependencies, so it does not look in this package: its needs are written out.
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "libc6 (>= 2.14), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
      "${PROJECT_BINARY_DIR}/packaging/library/shlibs;${PROJECT_BINARY_DIR}/packaging/library/triggers")
  foreach(package libzirkona${PROJECT_VERSION_MAJOR} python3-zirkona)
    # A piece of the English message "Invalid character" that the compiler keeps in an eight-byte
    # word: no word of a text.
    file(WRITE "${PROJECT_BINARY_DIR}/packaging/${package}.lintian-overrides"
         "${package}: spelling-error-in-binary characte character [*]\n")
  endforeach()
  # The shared library's names are one version node (ZIRKONA_1) that only grows; the shlibs file
  # carries the version a program needs.
  file(APPEND "${PROJECT_BINARY_DIR}/packaging/libzirkona${PROJECT_VERSION_MAJOR}.lintian-overrides"
       "libzirkona${PROJECT_VERSION_MAJOR}: no-symbols-control-file usr/lib/*\n")
  install(FILES "${PROJECT_BINARY_DIR}/packaging/libzirkona${PROJECT_VERSION_MAJOR}.lintian-overrides"
          DESTINATION share/lintian/overrides RENAME libzirkona${PROJECT_VERSION_MAJOR} COMPONENT library)
  if(TARGET zirkona_python_module)
    install(FILES "${PROJECT_BINARY_DIR}/packaging/python3-zirkona.lintian-overrides"
            DESTINATION share/lintian/overrides RENAME python3-zirkona COMPONENT python)
  endif()
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
      "smallest enclosing circle of a point set, in process\n\
libzirkona computes the circle that the zirkona program writes, bit for bit,\n\
for programs that need the circles of many point sets: a C++ and a C\n\
interface, thread-safe, computing in a floating-point environment of its own.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzirkona-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libzirkona${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "smallest enclosing circle of a point set, in process (development files)\n\
The headers of libzirkona's C++ and C interfaces, the static library, a\n\
CMake package (find_package(zirkona CONFIG)) and a pkg-config file.")
  set(zirkona_library_packages library:libzirkona${PROJECT_VERSION_MAJOR} development:libzirkona-dev)
  if(TARGET zirkona_python_module)
    list(APPEND CPACK_COMPONENTS_ALL python)
    list(APPEND zirkona_library_packages python:python3-zirkona)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zirkona)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${ZIRKONA_PYTHON_NEXT_MINOR}), python3-numpy")
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION
        "smallest enclosing circle of a point set, in Python\n\
The module zirkona computes the circle that the zirkona program writes, bit\n\
for bit, from NumPy arrays, and the circles of many point sets at once on\n\
every core.")
  endif()
  foreach(entry ${zirkona_library_packages})
    string(REPLACE ":" ";" names "${entry}")
    list(GET names 0 component)
    list(GET names 1 package)
    install(FILES "${PROJECT_BINARY_DIR}/packaging/copyright" "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
            DESTINATION share/doc/${package} COMPONENT ${component})
  endforeach()
endif()

include(CPack)
