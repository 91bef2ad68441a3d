# Lumichord's main window: built once per binary through the real start-up
# steps over a temporary system folder and home.
toolkit_test(mainwindow_test SOURCES mainwindow_test.cpp LIBS LumichordCore PkgConfig::HEIF)

# The program itself on a virtual X display, checked by its pixels.
add_test(NAME e2e_window COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e_window_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_window PROPERTIES TIMEOUT 300)
