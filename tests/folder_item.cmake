# File references and the user's folders; without HOME they are asked of a
# password database that libnss-wrapper stands in for.
toolkit_test(toolkit_folder_item_test SOURCES toolkit_folder_item_test.cpp LIBS PkgConfig::SNDFILE)
find_library(NSS_WRAPPER_LIBRARY nss_wrapper)
if(NSS_WRAPPER_LIBRARY)
  target_compile_definitions(toolkit_folder_item_test PRIVATE NSS_WRAPPER_LIBRARY="${NSS_WRAPPER_LIBRARY}")
endif()
