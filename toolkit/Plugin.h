// Libraries of the toolkit that only some work needs (HEIC, GNOME's settings,
// sound output), kept beside libToolkit.so in the bundle's Frameworks folder and
// loaded when that work first comes, so that start-up maps none of them.
#pragma once

#include <string>

namespace tk::plugin {

// The folder that holds the toolkit library itself.
std::string ToolkitFolder();
// The toolkit library's own path.
std::string ToolkitLibrary();

// dlopen of ToolkitFolder()/library, kept for the process; null (with a
// warning naming what failed) when it does not load.
void* Load(const std::string& library);

// The table of functions that a plug-in hands out from its entry point
// `const T* entry()`, resolved on first use and kept; null when the library or
// its entry point is missing.
const void* ResolveApi(const char* library, const char* entry);
template <class T>
const T* Api(const char* library, const char* entry) {
    return static_cast<const T*>(ResolveApi(library, entry));
}

} // namespace tk::plugin
