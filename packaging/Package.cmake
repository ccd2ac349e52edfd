# Installing the program and building its Debian package.
#
# Two installs come from one build:
# - `cmake --install build --prefix ~/.local` (no component): the program directory
#   lib/kehu/ with everything beside the executables, as in the build (src/CMakeLists.txt),
#   launchers in bin/, and the desktop files below. That directory stays writable, so the
#   program keeps its database and settings in it.
# - `cpack -G DEB` in the build folder: the component "deb" only, laid out after the
#   Filesystem Hierarchy Standard under /usr: the executables in /usr/lib/kehu with links in
#   /usr/bin, the delivered database, templates and pictures in /usr/share/kehu. Each person's
#   data then lives in their home (store/ProgramDir.h). The package never holds a database
#   in use or a settings file: nothing it installs or removes touches a person's data.
# Both get the menu entry, icons, AppStream metadata, manual pages and bash completion.

set(KEHU_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${KEHU_PACKAGE_DIR})
# Folders made by an install are world-readable whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# --- files made at build time: icons, manual pages, the package's changelog
set(KEHU_ICON_SIZES 16 22 24 32 48 64 128 256)
set(KEHU_BUILT_FILES "")
find_program(KEHU_RSVG_CONVERT rsvg-convert)
find_program(KEHU_PANDOC pandoc)
find_program(KEHU_GZIP gzip)
if(KEHU_RSVG_CONVERT)
  foreach(size IN LISTS KEHU_ICON_SIZES)
    set(png ${KEHU_PACKAGE_DIR}/icons/${size}x${size}/kehu.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KEHU_PACKAGE_DIR}/icons/${size}x${size}
      COMMAND ${KEHU_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${PROJECT_SOURCE_DIR}/packaging/kehu.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/kehu.svg
      COMMENT "Icon ${size}x${size}")
    list(APPEND KEHU_BUILT_FILES ${png})
  endforeach()
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: no PNG icons; scripts/setup.sh installs it")
endif()
if(KEHU_PANDOC AND KEHU_GZIP)
  foreach(page kehu kehu-cli)
    set(man ${KEHU_PACKAGE_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${man}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KEHU_PACKAGE_DIR}/man
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/docs/man/${page}.1.md
              -DREADME=${PROJECT_SOURCE_DIR}/README.md -DVERSION=${PROJECT_VERSION}
              -DPANDOC=${KEHU_PANDOC} -DGZIP=${KEHU_GZIP} -DOUTPUT=${man}
              -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.md ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/docs/man/tables-as-lists.lua
              ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      COMMENT "Manual page ${page}(1)")
    list(APPEND KEHU_BUILT_FILES ${man})
  endforeach()
else()
  message(WARNING "pandoc or gzip not found: no manual pages; scripts/setup.sh installs pandoc")
endif()
if(KEHU_GZIP)
  set(changelog ${KEHU_PACKAGE_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${KEHU_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "The package's changelog")
  list(APPEND KEHU_BUILT_FILES ${changelog})
endif()
add_custom_target(kehu_package_files ALL DEPENDS ${KEHU_BUILT_FILES})

# The links /usr/bin/kehu and /usr/bin/kehu-cli into the program's folder: the programs
# find their folder through /proc/self/exe, which names the link's target.
file(MAKE_DIRECTORY ${KEHU_PACKAGE_DIR}/bin)
foreach(exe kehu kehu-cli)
  file(CREATE_LINK ../lib/kehu/${exe} ${KEHU_PACKAGE_DIR}/bin/${exe} SYMBOLIC)
endforeach()

# --- the desktop files, in both installs
function(kehu_install_desktop_files component)
  set(options COMPONENT ${component} ${ARGN})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/kehu.desktop DESTINATION share/applications ${options})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/cn.kehu.kehu.metainfo.xml DESTINATION share/metainfo ${options})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/kehu.svg DESTINATION share/icons/hicolor/scalable/apps ${options})
  if(KEHU_RSVG_CONVERT)
    foreach(size IN LISTS KEHU_ICON_SIZES)
      install(FILES ${KEHU_PACKAGE_DIR}/icons/${size}x${size}/kehu.png
              DESTINATION share/icons/hicolor/${size}x${size}/apps ${options})
    endforeach()
  endif()
  if(KEHU_PANDOC AND KEHU_GZIP)
    install(FILES ${KEHU_PACKAGE_DIR}/man/kehu.1.gz ${KEHU_PACKAGE_DIR}/man/kehu-cli.1.gz
            DESTINATION share/man/man1 ${options})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/kehu-cli.bash-completion
          DESTINATION share/bash-completion/completions RENAME kehu-cli ${options})
endfunction()

kehu_install_desktop_files(Unspecified)
kehu_install_desktop_files(deb EXCLUDE_FROM_ALL)

# --- the Debian package's own layout
install(TARGETS kehu kehu-cli RUNTIME DESTINATION lib/kehu COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${KEHU_PACKAGE_DIR}/bin/kehu ${KEHU_PACKAGE_DIR}/bin/kehu-cli DESTINATION bin
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${KEHU_DELIVERED_DATABASE} DESTINATION share/kehu/DataBase COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/IMG ${PROJECT_SOURCE_DIR}/assets/Reports DESTINATION share/kehu
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/kehu COMPONENT deb EXCLUDE_FROM_ALL)
if(KEHU_GZIP)
  install(FILES ${KEHU_PACKAGE_DIR}/changelog.gz DESTINATION share/doc/kehu COMPONENT deb EXCLUDE_FROM_ALL)
endif()

# --- CPack: one package "kehu" from the component "deb"
set(KEHU_PACKAGE_MAINTAINER "kehu maintainers <kehu@example.com>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME kehu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "kehu")
set(CPACK_PACKAGE_CONTACT "${KEHU_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "customer management system for a small company (客户管理系统)")
set(CPACK_PACKAGE_DESCRIPTION
"A desktop program with which a small company keeps its customers and
their contact persons in a category tree, records contact activities
with reminders, keeps a work diary, goods and sales bills, prints
envelopes, labels and customer sheets, imports customers from
spreadsheets and exports grids. All its text is simplified Chinese.

Data lives in one encrypted SQLCipher file per person, or on a
PostgreSQL server for several workstations. The command-line tool
kehu-cli backs up, restores, imports, exports and prints from scripts.")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};kehu;deb;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # kehu_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KEHU_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executables link, found by dpkg-shlibdeps; beside them what is loaded at
# run time or read: the SVG icon plugin (the window icon), Qt's Chinese translations of its
# own dialogs, the screen's CJK font and the printouts' font (report/PrintFont.h).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n, fonts-noto-cjk, fonts-wqy-zenhei")
# Wayland sessions run the program natively with qt6-wayland (else through XWayland); the
# desktop's keyring keeps an office's own database key.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring, sqlcipher, postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
