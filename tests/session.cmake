# The login session: no display, no session bus.

# Without a session bus: the toolkit's check, folders through xdg-open, and the
# environment of the programs it starts.
toolkit_test(toolkit_session_test SOURCES toolkit_session_test.cpp)

# The run command and each program without a display: one line, status 1.
add_test(NAME no_display COMMAND bash ${CMAKE_SOURCE_DIR}/tests/no_display_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(no_display PROPERTIES TIMEOUT 120)

# Lumichord on a virtual X display with no session bus leaves no dbus-daemon
# behind, and uses the bus it finds at $XDG_RUNTIME_DIR/bus.
add_test(NAME e2e_session_bus COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e_session_bus_test.sh ${CMAKE_BINARY_DIR}/Lumichord.app)
set_tests_properties(e2e_session_bus PROPERTIES TIMEOUT 180)
