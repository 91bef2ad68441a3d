# Lumichord's sound list through the real start-up steps, with a file manager
# service of the test's own on a private session bus.
toolkit_test(sounds_test SOURCES sounds_test.cpp LIBS LumichordCore PkgConfig::SNDFILE Qt6::DBus)
target_compile_definitions(sounds_test PRIVATE
  SERVICE_SCRIPT="${CMAKE_SOURCE_DIR}/tests/support/file_manager_service.py")
add_dependencies(sounds_test lumichord_resources)
set_tests_properties(sounds_test PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOOLKIT_RESOURCES_DIR=${LUMICHORD_RESOURCES_DIR}")

# The program itself on a virtual X display, with a private audio server and with none.
add_test(NAME e2e_sounds COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e_sounds_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_sounds PROPERTIES TIMEOUT 300)
