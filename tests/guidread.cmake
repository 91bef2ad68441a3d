# Guidread through its real start-up steps with the real web view plug-in, on
# a virtual X display. The binary lies in a bundle of its own, so the folder of
# the empty path is guidread/, where the test writes its pages.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
add_executable(guidread_test guidread_test.cpp)
target_link_libraries(guidread_test PRIVATE GuidreadCore Qt6::Gui Qt6::Widgets Qt6::WebEngineWidgets
  GTest::gtest GTest::gtest_main)
set_target_properties(guidread_test PROPERTIES
  BUILD_RPATH "${LUMICHORD_FRAMEWORKS_DIR}" AUTOMOC OFF
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/guidread/GuidreadTest.app/Contents/MacOS")
target_compile_definitions(guidread_test PRIVATE GUIDREAD_RESOURCES="${GUIDREAD_RESOURCES_DIR}"
  TK_HTTP_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/support/http_server.py")
add_dependencies(guidread_test ToolkitWebView)
if(TARGET guidread_pictures)
  add_dependencies(guidread_test guidread_pictures)
endif()
# A random first display number keeps parallel runs from racing for the same one.
add_test(NAME guidread_test COMMAND bash -c
  "exec xvfb-run -a -n $((100 + RANDOM % 800)) -s '-screen 0 1280x900x24' env QT_QPA_PLATFORM=xcb \"$0\""
  $<TARGET_FILE:guidread_test>)
set_tests_properties(guidread_test PROPERTIES TIMEOUT 300)

# The real bundles on a virtual X display: help from Lumichord, links, back,
# a download from a loopback server, documents on the command line.
add_test(NAME e2e_guidread COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e_guidread_test.sh
  ${CMAKE_BINARY_DIR}/Lumichord.app ${CMAKE_SOURCE_DIR}/tests/support/http_server.py)
set_tests_properties(e2e_guidread PROPERTIES TIMEOUT 300)
