# The named-image and cursor galleries: the real window over a temporary home,
# the bundle's rendered pictures and the installed icon theme.
toolkit_test(galleries_test SOURCES galleries_test.cpp LIBS LumichordCore)
target_compile_definitions(galleries_test PRIVATE LUMICHORD_RESOURCES_DIR="${LUMICHORD_RESOURCES_DIR}")
add_dependencies(galleries_test lumichord_resources)

# The galleries of the running program on a virtual X display.
add_test(NAME e2e_galleries COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e_galleries_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_galleries PROPERTIES TIMEOUT 300)
