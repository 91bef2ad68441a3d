// GNOME's desktop picture (org.gnome.desktop.background through GIO), in the
// plug-in libToolkitGnome.so: loaded where GNOME's setting can matter, so that
// start-up elsewhere maps no GIO.
#pragma once

#include <string>

namespace native::desktop_picture::gnome {

struct Api {
    // The picture GNOME names, when its schema is installed and its setting
    // counts (a GNOME session, or a value someone set); empty otherwise.
    std::string (*Current)();
    // Sets both picture keys, where the schema has them, to the file's URI.
    void (*Apply)(const std::string& path);
};

// The plug-in's functions; null when libToolkitGnome.so is missing.
const Api* Plugin();
// Whether it has been loaded in this process.
bool Loaded();

} // namespace native::desktop_picture::gnome
