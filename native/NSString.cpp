// NSString and NSURL: texts and file addresses.
#include "Internal.h"

#include <QDir>
#include <QFileInfo>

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

Result NSURL_fileURLWithPath(id, const std::vector<Arg>& a) {
    QString p = QTextOf(ObjectArg(a, 0));
    return Obj(NewFileURL(QFileInfo(p).absoluteFilePath().toStdString()));
}

Result NSURL_lastPathComponent(id self, const std::vector<Arg>&) {
    QString p = QString::fromStdString(static_cast<URLObject*>(self)->path);
    while (p.endsWith(QLatin1Char('/')) && p.size() > 1) p.chop(1);
    return Obj(NewString(p == QLatin1String("/") ? "/" : p.section(QLatin1Char('/'), -1).toStdString()));
}

Result NSURL_path(id self, const std::vector<Arg>&) { return Obj(NewString(static_cast<URLObject*>(self)->path)); }

} // namespace native
