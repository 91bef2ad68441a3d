// Private to native/: what an object is, how classes answer selectors, and the
// helpers the class files share.
#pragma once

#include "ObjC.h"
#include "../toolkit/Core.h"

#include <QImage>
#include <QString>
#include <string>

namespace native {

struct ClassInfo;

struct objc_object {
    explicit objc_object(const ClassInfo* cls) : isa(cls) {}
    virtual ~objc_object() = default;
    const ClassInfo* isa;
    int refs = 1;
    bool immortal = false; // classes and shared instances
};

using Method = Result (*)(id self, const std::vector<Arg>& args);

struct MethodEntry {
    const char* cls;
    char kind; // '+' class method, '-' instance method
    const char* selector;
    Method method;
};

// The one table of every class and selector native/ answers (ClassTable.cpp).
const std::vector<MethodEntry>& MethodTable();
// Types whose objects cross messages but answer no selector (CGImage, CGContext).
const std::vector<const char*>& OpaqueTypes();

// The class object of a class name (nil when unknown), and the class info of an object.
Class ClassNamed(const std::string& name);
const ClassInfo* InfoOf(const std::string& name);
bool IsClassObject(id o);

// Marks an object made by a message so that the next drain releases it.
id Autorelease(id o);
template <class T> T* New(const char* cls) {
    T* o = new T(InfoOf(cls));
    Autorelease(o);
    return o;
}
// Objects that live for the process (shared instances).
template <class T> T* Shared(const char* cls) {
    static T* o = [cls] {
        T* s = new T(InfoOf(cls));
        s->immortal = true;
        return s;
    }();
    return o;
}

// Argument access; a missing argument or one of another kind raises InvalidArgumentException.
id ObjectArg(const std::vector<Arg>& a, size_t i);
bool BoolArg(const std::vector<Arg>& a, size_t i);
double DoubleArg(const std::vector<Arg>& a, size_t i);
int64_t IntegerArg(const std::vector<Arg>& a, size_t i);
NSRect RectArg(const std::vector<Arg>& a, size_t i);
NSRect* RectPointerArg(const std::vector<Arg>& a, size_t i);
id* ObjectPointerArg(const std::vector<Arg>& a, size_t i);

inline Result Obj(id o) { Result r; r.object = o; r.flag = o != nullptr; return r; }
inline Result Flag(bool b) { Result r; r.flag = b; return r; }
inline Result None() { return Result{}; }

// Strings: NSString objects hold UTF-8 text.
struct StringObject : objc_object {
    using objc_object::objc_object;
    std::string text;
};
StringObject* NewString(const std::string& text); // autoreleased
std::string TextOf(id s);                          // of an NSString (or NSURL's path); empty for nil
QString QTextOf(id s);

// NSColor: components 0..1.
struct ColorObject : objc_object {
    using objc_object::objc_object;
    double red = 0, green = 0, blue = 0, alpha = 1;
};

// NSURL: a file address.
struct URLObject : objc_object {
    using objc_object::objc_object;
    std::string path;
};
URLObject* NewFileURL(const std::string& path);

// NSScreen: one per Qt screen; index 0 is the main screen.
struct ScreenObject : objc_object {
    using objc_object::objc_object;
    int index = 0;
};

// CGImage: pixels at the size they were made for, in points.
struct CGImageObject : objc_object {
    using objc_object::objc_object;
    QImage image;
};

} // namespace native
