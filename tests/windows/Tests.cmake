# The tests of the Windows build, cross-compiled with mingw-w64 and run under
# Wine by CTest (tools/windows-tests.sh). GoogleTest is built from Debian's
# sources by the same compiler. The tests of what Windows has not (the
# offscreen preview, the program's own registry store and Wine's registry,
# the Linux desktop folders, POSIX file modes) stay with the Linux build.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  set(VARNISK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built with the project's compiler")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VARNISK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own code is not held to the project's warnings.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
endif()
include(GoogleTest)

include(${CMAKE_CURRENT_LIST_DIR}/../CoreTests.cmake)
add_executable(varnisk_tests
  ${VARNISK_CORE_TESTS}
  windows/WindowsFilesTest.cpp
)
target_link_libraries(varnisk_tests PRIVATE varnisk_cli_lib varnisk_gamegen varnisk_texgen GTest::gtest_main)
gtest_discover_tests(varnisk_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)

# The tests of Wine's real registry share its keys: they run one at a time,
# never beside each other or the CLI's registry test below.
add_executable(varnisk_registry_tests windows/WindowsRegistryTest.cpp)
target_link_libraries(varnisk_registry_tests PRIVATE varnisk_cli_lib GTest::gtest_main)
gtest_discover_tests(varnisk_registry_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                     PROPERTIES RESOURCE_LOCK wine_registry)

# varnisk-cli.exe on a generated game, and the game's entry in Wine's real
# registry: written with `wine reg add`, read by varnisk-cli, written by it.
if(CMAKE_CROSSCOMPILING)
add_test(NAME windows_cli_and_registry
  COMMAND ${CMAKE_COMMAND} -E env VARNISK_CLI=$<TARGET_FILE:varnisk-cli>
          VARNISK_MAKE_GAME=$<TARGET_FILE:varnisk-make-game> VARNISK_WINE=${CMAKE_CROSSCOMPILING_EMULATOR}
          bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/cli_and_registry.sh)
set_tests_properties(windows_cli_and_registry PROPERTIES RESOURCE_LOCK wine_registry)
endif()

# The Windows window, driven through its messages. It needs an X display for
# Wine's windows: the label `window` keeps it out of the console-only run
# (tools/windows-tests.sh) and in the run under Xvfb.
if(TARGET varnisk_win32)
  add_executable(varnisk_win32_window_tests windows/WinWindowTest.cpp)
  target_link_libraries(varnisk_win32_window_tests PRIVATE varnisk_win32 varnisk_gamegen varnisk_texgen GTest::gtest_main)
  gtest_discover_tests(varnisk_win32_window_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS window RESOURCE_LOCK x_display)
endif()

# The Windows window's parts that need a display (label `window`: run under
# Xvfb by tools/windows-window-tests.sh, never by `ctest -LE window`).
include(${CMAKE_CURRENT_LIST_DIR}/WglTests.cmake)

# The Windows window's Ui apart from the system's dialogs (win32/WinUiText.h).
add_executable(varnisk_winui_tests windows/WinUiTextTest.cpp ${VARNISK_WINUI_SOURCES})
target_link_libraries(varnisk_winui_tests PRIVATE varnisk_gl ${VARNISK_WINUI_LIBRARIES} GTest::gtest_main)
gtest_discover_tests(varnisk_winui_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)

# The dialogs themselves, opened one at a time by a small program with the
# window's resources (tests/windows/ui_dialogs.sh answers them under Wine on
# an X display).
add_executable(varnisk_ui_dialogs windows/UiDialogsProgram.cpp ${VARNISK_WINUI_SOURCES} ${VARNISK_WIN32_RESOURCES})
target_link_libraries(varnisk_ui_dialogs PRIVATE varnisk_gl ${VARNISK_WINUI_LIBRARIES})
target_link_options(varnisk_ui_dialogs PRIVATE -municode)
add_dependencies(varnisk_ui_dialogs varnisk_win32_icon)

# The icon packed at build time, and the resources the programs carry: the
# version and icon everywhere, the manifest in the window's programs.
if(CMAKE_CROSSCOMPILING AND VARNISK_PYTHON3)
  set(check ${VARNISK_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_resources.py)
  set(icon_args)
  if(VARNISK_HAVE_ICO)
    add_test(NAME windows_icon COMMAND ${check} ico ${VARNISK_ICO} ${VARNISK_ICO_SIZES})
    set(icon_args --icon ${VARNISK_ICO_SIZES})
  endif()
  add_test(NAME windows_resources_cli
    COMMAND ${check} exe ${CMAKE_RC_COMPILER} $<TARGET_FILE:varnisk-cli> ${PROJECT_VERSION} "Varnisk command line" ${icon_args})
  add_test(NAME windows_resources_window
    COMMAND ${check} exe ${CMAKE_RC_COMPILER} $<TARGET_FILE:varnisk_ui_dialogs> ${PROJECT_VERSION} Varnisk --manifest ${icon_args})
  if(TARGET varnisk-win)
    add_test(NAME windows_resources_varnisk_exe
      COMMAND ${check} exe ${CMAKE_RC_COMPILER} $<TARGET_FILE:varnisk-win> ${PROJECT_VERSION} Varnisk --manifest ${icon_args})
    # Varnisk.exe is built for the window's run (label `window`).
    set_tests_properties(windows_resources_varnisk_exe PROPERTIES LABELS window)
  endif()
endif()
if(CMAKE_CROSSCOMPILING)
  add_test(NAME windows_ui_dialogs
    COMMAND ${CMAKE_COMMAND} -E env VARNISK_UI_DIALOGS=$<TARGET_FILE:varnisk_ui_dialogs>
            VARNISK_WINE=${CMAKE_CROSSCOMPILING_EMULATOR}
            bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/ui_dialogs.sh)
  set_tests_properties(windows_ui_dialogs PROPERTIES LABELS window RESOURCE_LOCK x_display TIMEOUT 600)
endif()
