// NSString and NSURL: texts and file addresses.
#include "Internal.h"

#include "../toolkit/FolderItem.h"

#include <cstdlib>
#include <unistd.h>

namespace native {

Result NSString_stringWithString(id, const std::vector<Arg>& a) { return Obj(NewString(TextOf(ObjectArg(a, 0)))); }

// The text after the last dot of the last path component, in its own case.
// Worked on the bytes: '/' and '.' never occur inside a UTF-8 sequence.
Result NSString_pathExtension(id self, const std::vector<Arg>&) {
    const std::string text = TextOf(self);
    std::string_view last = text;
    while (last.size() > 1 && last.back() == '/') last.remove_suffix(1);
    if (size_t slash = last.rfind('/'); slash != std::string_view::npos) last.remove_prefix(slash + 1);
    const size_t dot = last.rfind('.');
    return Obj(NewString(dot != std::string_view::npos && dot > 0 ? std::string(last.substr(dot + 1)) : std::string()));
}

URLObject* NewFileURL(const std::string& path) {
    auto* u = New<URLObject>("NSURL");
    u->path = path;
    return u;
}

// A path is the file system's bytes, kept as they are; only the last component
// is made text for the program to show and compare.
Result NSURL_fileURLWithPath(id, const std::vector<Arg>& a) {
    std::string p = TextOf(ObjectArg(a, 0));
    if (!p.empty() && p[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        p = std::string(cwd ? cwd : "") + "/" + p;
        std::free(cwd);
    }
    return Obj(NewFileURL(p));
}

Result NSURL_lastPathComponent(id self, const std::vector<Arg>&) {
    std::string_view p = static_cast<URLObject*>(self)->path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    if (p == "/") return Obj(NewString("/"));
    const size_t slash = p.rfind('/');
    return Obj(NewString(tk::DisplayText(slash == std::string_view::npos ? p : p.substr(slash + 1))));
}

Result NSURL_path(id self, const std::vector<Arg>&) { return Obj(NewString(static_cast<URLObject*>(self)->path)); }

} // namespace native
