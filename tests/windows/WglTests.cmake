# The preview's WGL view in a top-level window of its own, on a generated
# game: its frames' pixels, its size, its mouse and its errors.
add_executable(varnisk_wgl_tests windows/WglViewTest.cpp ${VARNISK_WGL_SOURCES})
target_link_libraries(varnisk_wgl_tests PRIVATE varnisk_gl varnisk_gamegen varnisk_texgen GTest::gtest_main)
gtest_discover_tests(varnisk_wgl_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS window RESOURCE_LOCK x_display)
