toolkit_test(toolkit_picture_test SOURCES toolkit_picture_test.cpp LIBS PkgConfig::HEIF ToolkitHeif)
# The bundle pictures again on a high-resolution screen, where the @2x files are used.
add_test(NAME toolkit_picture_test_hidpi COMMAND toolkit_picture_test --gtest_filter=BundlePictureTest.*)
set_tests_properties(toolkit_picture_test_hidpi PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2" TIMEOUT 300)
# Alone, so that the peak memory it checks is its own.
add_test(NAME toolkit_picture_test_short_data COMMAND toolkit_picture_test
  --gtest_filter=PictureTest.DataShortOfTheHeadersClaimIsNoPicture)
set_tests_properties(toolkit_picture_test_short_data PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
