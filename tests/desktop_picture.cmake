find_package(Qt6 REQUIRED COMPONENTS Qml)
toolkit_test(native_desktop_picture_test SOURCES native_desktop_picture_test.cpp LIBS PkgConfig::GIO Qt6::Qml)
# main() sets these too, with a private HOME and XDG_CONFIG_HOME, before anything reads them.
set_property(TEST native_desktop_picture_test APPEND PROPERTY ENVIRONMENT
  "GSETTINGS_BACKEND=memory" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus")
