# The resources of the Windows programs (src/frontends/win32/Varnisk.rc):
#
#   VARNISK_WIN32_RESOURCES  Varnisk.exe: icon 1, version, manifest
#                            (src/frontends/win32/Varnisk.exe.manifest)
#   VARNISK_CLI_RESOURCES    varnisk-cli.exe: icon 1, version
#
# A program takes them in with target_sources() and
# add_dependencies(<target> varnisk_win32_icon). The icon is made at build
# time from packaging/io.github.varnisk.Varnisk.svg: rsvg-convert (Debian:
# librsvg2-bin) renders it at the usual sizes, tools/make-ico.py packs the
# pictures into Varnisk.ico. Without rsvg-convert or python3 the programs are
# built without an icon.
enable_language(RC)

set(VARNISK_RC_DIR ${CMAKE_BINARY_DIR}/win32)
set(VARNISK_ICO ${VARNISK_RC_DIR}/Varnisk.ico)
set(VARNISK_ICO_SIZES 16 24 32 48 64 256)
set(svg ${PROJECT_SOURCE_DIR}/packaging/io.github.varnisk.Varnisk.svg)

find_program(VARNISK_RSVG_CONVERT rsvg-convert)
find_program(VARNISK_PYTHON3 python3)
if(VARNISK_RSVG_CONVERT AND EXISTS "${VARNISK_RSVG_CONVERT}" AND VARNISK_PYTHON3)
  set(pngs)
  foreach(size IN LISTS VARNISK_ICO_SIZES)
    set(png ${VARNISK_RC_DIR}/icon/${size}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VARNISK_RC_DIR}/icon
      COMMAND ${VARNISK_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
      DEPENDS ${svg}
      VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  add_custom_command(
    OUTPUT ${VARNISK_ICO}
    COMMAND ${VARNISK_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/make-ico.py ${VARNISK_ICO} ${pngs}
    DEPENDS ${pngs} ${PROJECT_SOURCE_DIR}/tools/make-ico.py
    COMMENT "Packing the icon Varnisk.ico"
    VERBATIM)
  add_custom_target(varnisk_win32_icon DEPENDS ${VARNISK_ICO})
  set(VARNISK_RC_ICON "1 ICON \"${VARNISK_ICO}\"")
  set(VARNISK_HAVE_ICO ON)
else()
  message(WARNING "rsvg-convert (Debian: librsvg2-bin) or python3 was not found: "
                  "the Windows programs are built without their icon")
  add_custom_target(varnisk_win32_icon)
  set(VARNISK_RC_ICON "// No icon: rsvg-convert or python3 was missing when this build was set up.")
  set(VARNISK_HAVE_ICO OFF)
endif()

# The four numbers of the version resource: 6.6 is 6,6,0,0.
set(VARNISK_RC_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND VARNISK_RC_VERSION_NUMBERS 0)
  else()
    list(APPEND VARNISK_RC_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
string(REPLACE ";" "," VARNISK_RC_VERSION_NUMBERS "${VARNISK_RC_VERSION_NUMBERS}")

# The window.
set(VARNISK_RC_MANIFEST "1 24 \"${PROJECT_SOURCE_DIR}/src/frontends/win32/Varnisk.exe.manifest\"  // RT_MANIFEST")
set(VARNISK_RC_DESCRIPTION "Varnisk")
set(VARNISK_RC_INTERNAL_NAME "Varnisk")
set(VARNISK_RC_FILE_NAME "Varnisk.exe")
configure_file(${PROJECT_SOURCE_DIR}/src/frontends/win32/Varnisk.rc ${VARNISK_RC_DIR}/Varnisk.rc @ONLY)
# The command line.
set(VARNISK_RC_MANIFEST "")
set(VARNISK_RC_DESCRIPTION "Varnisk command line")
set(VARNISK_RC_INTERNAL_NAME "varnisk-cli")
set(VARNISK_RC_FILE_NAME "varnisk-cli.exe")
configure_file(${PROJECT_SOURCE_DIR}/src/frontends/win32/Varnisk.rc ${VARNISK_RC_DIR}/varnisk-cli.rc @ONLY)

set(VARNISK_WIN32_RESOURCES ${VARNISK_RC_DIR}/Varnisk.rc)
set(VARNISK_CLI_RESOURCES ${VARNISK_RC_DIR}/varnisk-cli.rc)
# A new icon or manifest compiles the resources again.
set(rc_depends ${PROJECT_SOURCE_DIR}/src/frontends/win32/Varnisk.exe.manifest)
if(VARNISK_HAVE_ICO)
  list(APPEND rc_depends ${VARNISK_ICO})
endif()
set_source_files_properties(${VARNISK_WIN32_RESOURCES} PROPERTIES OBJECT_DEPENDS "${rc_depends}")
if(VARNISK_HAVE_ICO)
  set_source_files_properties(${VARNISK_CLI_RESOURCES} PROPERTIES OBJECT_DEPENDS ${VARNISK_ICO})
endif()
