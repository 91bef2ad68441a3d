/*
 * Finds the folder of the library that contains this code and loads companion libraries from
 * there. ResolveApi builds on Load, which takes its path from ToolkitFolder, and keeps each
 * outcome, found or null, in one map under a mutex.
 */
#include "Plugin.h"

#include <QLoggingCategory>

#include <dlfcn.h>
#include <map>
#include <mutex>

Q_LOGGING_CATEGORY(lcPlugin, "toolkit.plugin")

namespace tk::plugin {

std::string ToolkitLibrary() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ToolkitLibrary), &info) || !info.dli_fname) return std::string();
    return info.dli_fname;
}

std::string ToolkitFolder() {
    std::string own = ToolkitLibrary();
    // The path "/a/b/lib.so" gives "/a/b"; a path without a slash, or the empty one left by a
    // failed dladdr, gives ".".
    const size_t slash = own.rfind('/');
    return slash == std::string::npos ? std::string(".") : own.substr(0, slash);
}

void* Load(const std::string& library) {
    const std::string path = ToolkitFolder() + "/" + library;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) qCWarning(lcPlugin, "%s does not load: %s", path.c_str(), dlerror());
    return handle;
}

const void* ResolveApi(const char* library, const char* entry) {
    static std::mutex mutex;
    static auto& resolved = *new std::map<std::string, const void*>;
    // Held through the load and the entry call, so an entry point must not call ResolveApi itself.
    std::lock_guard lock(mutex);
    const std::string key = std::string(library) + ":" + entry;
    if (auto it = resolved.find(key); it != resolved.end()) return it->second;
    const void* api = nullptr;
    if (void* handle = Load(library)) {
        if (auto fn = reinterpret_cast<const void* (*)()>(dlsym(handle, entry))) api = fn();
        else qCWarning(lcPlugin, "%s has no entry point %s", library, entry);
    }
    resolved[key] = api; // a library that is not there is not tried again
    return api;
}

} // namespace tk::plugin
