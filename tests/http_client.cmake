# The HTTP client against a loopback server of the test's own (python3).
toolkit_test(http_client_test SOURCES http_client_test.cpp LIBS ToolkitHTTP Qt6::Network)
target_compile_definitions(http_client_test PRIVATE
  TK_HTTP_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/support/http_server.py")
target_include_directories(http_client_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
set_tests_properties(http_client_test PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_FILTER=-*Quitting*")
# Quitting ends the toolkit's event loop for good: in a process of its own.
add_test(NAME http_client_quit_test COMMAND http_client_test --gtest_filter=*Quitting*)
set_tests_properties(http_client_quit_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
