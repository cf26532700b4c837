# Varnisk for Windows as one zip, varnisk-<version>-windows-x86_64.zip in the
# build folder, made by `cmake --build build-win --target package-windows`
# (which builds the programs first; `cpack -G ZIP` in the build folder packs
# what is built). It holds one folder of the same name, so that unpacking it
# where the user keeps other files ("Extract here") adds one folder there and
# not four loose entries:
#
#   varnisk-<version>-windows-x86_64/
#     Varnisk.exe       the window
#     varnisk-cli.exe   the editor from the command line
#     CamTextures/      the preview's own textures
#     README.txt        the project's README.md (.txt opens in Notepad)
#
# The programs are linked statically (cmake/mingw-w64-x86_64.cmake) and find
# CamTextures beside their executable (preview/DataFolder.h), so the folder
# runs from wherever it is unpacked. `cmake --install` puts the same files
# under its prefix.
#
# The textures: the cross build's generator is a Windows program, so the
# build does not run it (tools/texgen). The zip takes the CamTextures folder
# of a build for the build machine instead, named by VARNISK_HOST_TEXTURES;
# tools/windows-tests.sh gives it build/CamTextures.
set(VARNISK_HOST_TEXTURES "" CACHE PATH
  "The CamTextures folder of a build for the build machine (e.g. build/CamTextures), packed into the Windows zip")

set(VARNISK_PACKAGE_PROGRAMS varnisk-cli)
if(TARGET varnisk-win)  # Varnisk.exe
  list(PREPEND VARNISK_PACKAGE_PROGRAMS varnisk-win)
endif()
install(TARGETS ${VARNISK_PACKAGE_PROGRAMS} RUNTIME DESTINATION .)
if(VARNISK_HOST_TEXTURES)
  install(DIRECTORY ${VARNISK_HOST_TEXTURES}/ DESTINATION CamTextures)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)

# CPack installs the project first, which would build every target (all
# the tests) for the install: the zip needs only the programs, which
# package-windows builds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON PARENT_SCOPE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME varnisk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Varnisk developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the camera, cockpit and team settings of Grand Prix 4")
set(CPACK_PACKAGE_FILE_NAME varnisk-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Without the debugging information of RelWithDebInfo (mingw-w64's strip).
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/")
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)

if(VARNISK_HOST_TEXTURES)
  set(pack ${CMAKE_CPACK_COMMAND} -G ZIP --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
else()
  # A zip without the preview's textures would draw untextured cars: refuse.
  set(pack ${CMAKE_COMMAND} -E echo
      "package-windows: set VARNISK_HOST_TEXTURES to the CamTextures folder of a Linux build (e.g. build/CamTextures)"
      COMMAND ${CMAKE_COMMAND} -E false)
endif()
add_custom_target(package-windows
  COMMAND ${pack}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing ${CPACK_PACKAGE_FILE_NAME}.zip"
  VERBATIM)
add_dependencies(package-windows ${VARNISK_PACKAGE_PROGRAMS})
