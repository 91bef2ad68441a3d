# Records, Lumichord's start-up steps and its end-to-end quit and help paths.

toolkit_test(records_test SOURCES records_test.cpp)

# The same record tests over the decoder's own sources built with the address
# and undefined-behaviour sanitisers, so that any read past a record's end fails.
add_executable(records_sanitized_test records_test.cpp
  ${CMAKE_SOURCE_DIR}/toolkit/Record.cpp ${CMAKE_SOURCE_DIR}/toolkit/Core.cpp)
target_include_directories(records_sanitized_test PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(records_sanitized_test PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(records_sanitized_test PRIVATE -fsanitize=address,undefined)
target_link_libraries(records_sanitized_test PRIVATE Qt6::Core GTest::gtest GTest::gtest_main)
set_target_properties(records_sanitized_test PROPERTIES AUTOMOC OFF)
add_test(NAME records_sanitized_test COMMAND records_sanitized_test)
set_tests_properties(records_sanitized_test PROPERTIES TIMEOUT 300
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")

# A libFuzzer target over ApplyRecord, for clang builds only; ctest does not run it.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(record_fuzz fuzz/record_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/toolkit/Record.cpp ${CMAKE_SOURCE_DIR}/toolkit/Core.cpp)
  target_include_directories(record_fuzz PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(record_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(record_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(record_fuzz PRIVATE Qt6::Core)
  set_target_properties(record_fuzz PROPERTIES AUTOMOC OFF)
endif()

# Lumichord's start-up steps. The binary lies in a bundle of its own so that the
# help command finds its viewer in that bundle's Resources folder.
toolkit_test(startup_test SOURCES startup_test.cpp LIBS LumichordCore)
set_target_properties(startup_test PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/StartupTest.app/Contents/MacOS")

# The real bundle on a virtual X display: start, help viewer, quit.
add_test(NAME e2e_quit COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e_quit_test.sh ${CMAKE_BINARY_DIR}/Lumichord.app)
set_tests_properties(e2e_quit PROPERTIES TIMEOUT 180)

# The channel a running bundle listens on for a second start.
add_executable(local_channel_test local_channel_test.cpp)
target_link_libraries(local_channel_test PRIVATE Toolkit GTest::gtest)
set_target_properties(local_channel_test PROPERTIES BUILD_RPATH "${LUMICHORD_FRAMEWORKS_DIR}" AUTOMOC OFF)
add_test(NAME local_channel_test COMMAND local_channel_test)
set_tests_properties(local_channel_test PROPERTIES TIMEOUT 120)
