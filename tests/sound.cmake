# Sounds and the native named sounds, over fixtures written with libsndfile.
toolkit_test(toolkit_sound_test SOURCES toolkit_sound_test.cpp LIBS Qt6::Multimedia PkgConfig::SNDFILE)
