# The magnifier cursors from an X cursor theme written by the test, and drawn without one.
toolkit_test(toolkit_cursor_test SOURCES toolkit_cursor_test.cpp)
