# The preview's WGL view in a top-level window of its own, on a generated
# game: its frames' pixels, its size, its mouse and its errors.
add_executable(varnisk_wgl_tests windows/WglViewTest.cpp ${VARNISK_WGL_SOURCES})
target_link_libraries(varnisk_wgl_tests PRIVATE varnisk_gl varnisk_gamegen varnisk_texgen GTest::gtest_main)
gtest_discover_tests(varnisk_wgl_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS window RESOURCE_LOCK x_display)

# varnisk-cli.exe's render through a hidden window's WGL context; with the
# Linux build's varnisk-cli named, its pictures are compared pixel by pixel.
set(VARNISK_LINUX_CLI "" CACHE FILEPATH "The Linux build's varnisk-cli, to compare the Windows render's pixels with")
if(CMAKE_CROSSCOMPILING)
  add_test(NAME windows_cli_render
    COMMAND ${CMAKE_COMMAND} -E env VARNISK_CLI=$<TARGET_FILE:varnisk-cli>
            VARNISK_MAKE_GAME=$<TARGET_FILE:varnisk-make-game> VARNISK_MAKE_TEXTURES=$<TARGET_FILE:varnisk-make-textures>
            VARNISK_WINE=${CMAKE_CROSSCOMPILING_EMULATOR} VARNISK_LINUX_CLI=${VARNISK_LINUX_CLI}
            bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/cli_render.sh)
  set_tests_properties(windows_cli_render PROPERTIES LABELS window RESOURCE_LOCK x_display)
endif()
