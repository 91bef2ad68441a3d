# Sounds and the native named sounds, over fixtures written with libsndfile:
# run once with no audio server at all, once with a private PulseAudio server.
add_executable(toolkit_sound_test toolkit_sound_test.cpp)
target_link_libraries(toolkit_sound_test PRIVATE Toolkit Qt6::Gui Qt6::Multimedia PkgConfig::SNDFILE GTest::gtest)
set_target_properties(toolkit_sound_test PROPERTIES BUILD_RPATH "${LUMICHORD_FRAMEWORKS_DIR}" AUTOMOC OFF)
foreach(_audio none server)
  set(_how "")
  if(_audio STREQUAL "none")
    set(_how --none)
  endif()
  add_test(NAME toolkit_sound_${_audio}_test
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/with_pulse.sh ${_how} $<TARGET_FILE:toolkit_sound_test>)
  set_tests_properties(toolkit_sound_${_audio}_test PROPERTIES TIMEOUT 300
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOOLKIT_TEST_AUDIO=${_audio}")
endforeach()
