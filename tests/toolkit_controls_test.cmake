find_package(Qt6 REQUIRED COMPONENTS Test)
toolkit_test(toolkit_controls_test SOURCES toolkit_controls_test.cpp LIBS Qt6::Test)
