# The help pages as installed in the bundle: links, pictures, anchors,
# well-formedness, UTF-8, no script.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME help_pages COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/help_pages_test.py "${LUMICHORD_RESOURCES_DIR}")
