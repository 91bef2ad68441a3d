/*
 * Carries out the messages that objc_msgSend sends. The first use of the class table builds it
 * from MethodTable and OpaqueTypes, and every object then finds its methods through its isa
 * pointer into that table. Dispatch records the message if logging is on, picks the class or
 * instance methods, looks the selector up by its text and calls the method, which reads its
 * arguments through the checked accessors such as ObjectArg. Objects handed to Autorelease stay in
 * one shared pool until DrainAutoreleasePool releases them.
 */
#include "Bridge.h"
#include "Internal.h"

#include <QLoggingCategory>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcNative, "native")

namespace native {

struct objc_selector {
    std::string name;
};

struct ClassInfo {
    std::string name;
    std::unordered_map<std::string, Method> classMethods, instanceMethods;
    objc_object* classObject = nullptr;
};

namespace {
struct ClassObject : objc_object {
    using objc_object::objc_object;
};

// Classes, selectors and constant strings live as long as the process: never
// destroyed, so that nothing running at exit meets a freed class.
std::map<std::string, std::unique_ptr<ClassInfo>>& Classes() {
    // The initialiser works on the local map m and must not call ClassNamed or InfoOf: they would
    // re-enter Classes() while its static is still being initialised.
    static auto& classes = *new std::map<std::string, std::unique_ptr<ClassInfo>>([] {
        std::map<std::string, std::unique_ptr<ClassInfo>> m;
        // Entries naming the same class share one ClassInfo. It sits on the heap, so the isa
        // pointers to it stay valid when the map grows or is moved.
        auto infoOf = [&m](const char* cls) -> ClassInfo& {
            auto& info = m[cls];
            if (!info) {
                info = std::make_unique<ClassInfo>();
                info->name = cls;
                info->classObject = new ClassObject(info.get());
                info->classObject->immortal = true;
            }
            return *info;
        };
        for (const MethodEntry& e : MethodTable()) {
            // A kind other than '+' counts as an instance method, and a selector listed twice for
            // a class keeps its later entry.
            ClassInfo& info = infoOf(e.cls);
            (e.kind == '+' ? info.classMethods : info.instanceMethods)[e.selector] = e.method;
        }
        for (const char* type : OpaqueTypes()) infoOf(type);
        return m;
    }());
    return classes;
}

std::vector<id>& Pool() {
    static std::vector<id> pool;
    return pool;
}

bool& Logging() {
    static bool on = false;
    return on;
}
std::vector<SentMessage>& Log() {
    static std::vector<SentMessage> log;
    return log;
}

std::string Render(const Arg& a) {
    switch (a.kind) {
    case Arg::Object:
        if (!a.object) return "nil";
        // The quotes tell a string whose text is nil from a nil object.
        if (!IsClassObject(a.object) && dynamic_cast<StringObject*>(a.object)) return "\"" + TextOf(a.object) + "\"";
        return ClassNameOf(a.object);
    case Arg::Bool: return a.flag ? "YES" : "NO";
    case Arg::Double: return QString::number(a.number, 'g', 12).toStdString();
    case Arg::Integer: return std::to_string(a.integer);
    case Arg::Rect: {
        auto n = [](double d) { return QString::number(d, 'g', 12).toStdString(); };
        return "{" + n(a.rect.x) + ", " + n(a.rect.y) + ", " + n(a.rect.width) + ", " + n(a.rect.height) + "}";
    }
    case Arg::RectPointer: return "&rect";
    case Arg::ObjectPointer: return "&object";
    }
    return "?";
}

// Indexes count from 0 but the error texts from 1, so a missing a[2] is reported as argument 3.
const Arg& At(const std::vector<Arg>& a, size_t i, Arg::Kind kind) {
    if (i >= a.size()) throw tk::InvalidArgumentException("message lacks argument " + std::to_string(i + 1));
    if (a[i].kind != kind) throw tk::InvalidArgumentException("message argument " + std::to_string(i + 1) + " has the wrong kind");
    return a[i];
}
} // namespace

Class ClassNamed(const std::string& name) {
    auto it = Classes().find(name);
    return it == Classes().end() ? nullptr : it->second->classObject;
}
const ClassInfo* InfoOf(const std::string& name) {
    auto it = Classes().find(name);
    if (it == Classes().end()) throw tk::InvalidArgumentException("no native class " + name);
    return it->second.get();
}
// An instance shares its class's isa, so only identity with classObject tells the two apart.
bool IsClassObject(id o) { return o && o->isa && o == o->isa->classObject; }

std::string ClassNameOf(id o) { return o && o->isa ? o->isa->name : "nil"; }

SEL sel_registerName(const char* name) {
    static std::mutex m;
    static auto& selectors = *new std::map<std::string, std::unique_ptr<objc_selector>>;
    std::lock_guard<std::mutex> lock(m);
    // Equal text gives the same pointer, which stays valid after the lock is released because the
    // map owns each selector through a unique_ptr.
    auto& s = selectors[name];
    if (!s) s = std::make_unique<objc_selector>(objc_selector{name});
    return s.get();
}
const char* sel_getName(SEL s) { return s ? s->name.c_str() : ""; }

Class NSClassFromString(CFStringRef name) { return name ? ClassNamed(TextOf(name)) : nullptr; }

Result Dispatch(id receiver, SEL selector, const std::vector<Arg>& args) {
    if (Logging()) {
        // Recorded before the nil check and the lookup, so messages to nil and unrecognised
        // selectors appear too. Arguments become text at once, since their objects may be gone
        // when the log is read.
        SentMessage m{receiver ? ClassNameOf(receiver) : "nil", sel_getName(selector), {}};
        for (auto& a : args) m.arguments.push_back(Render(a));
        Log().push_back(std::move(m));
    }
    if (!receiver) return None(); // a message to nil does nothing and gives nil
    const ClassInfo* info = receiver->isa;
    const auto& table = IsClassObject(receiver) ? info->classMethods : info->instanceMethods;
    auto it = table.find(sel_getName(selector));
    if (it == table.end())
        throw tk::UnsupportedOperationException(std::string(IsClassObject(receiver) ? "+[" : "-[") + info->name + " " +
                                                sel_getName(selector) + "]: unrecognised selector");
    return it->second(receiver, args);
}

// The pool takes over a reference without raising the count, so an object added twice is released
// twice.
id Autorelease(id o) {
    if (o && !o->immortal) Pool().push_back(o);
    return o;
}

void CFRelease(id o) {
    if (!o || o->immortal) return;
    if (--o->refs <= 0) delete o;
}

void DrainAutoreleasePool() {
    std::vector<id> pool;
    // Emptying the shared pool first keeps the loop valid if a destructor autoreleases something;
    // that object waits for the next drain.
    pool.swap(Pool());
    for (id o : pool) CFRelease(o);
}

// The string bypasses the pool, so no drain will free it.
CFStringRef CFStringCreate(const std::string& utf8) {
    auto* s = new StringObject(InfoOf("NSString"));
    s->text = utf8;
    return s;
}
std::string CFStringText(CFStringRef s) { return TextOf(s); }

CFStringRef CFSTR(const char* text) {
    static auto& constants = *new std::map<std::string, StringObject*>;
    // Equal texts share one object, which is immortal so that one user's CFRelease cannot take it
    // from the others.
    auto& s = constants[text];
    if (!s) {
        s = new StringObject(InfoOf("NSString"));
        s->text = text;
        s->immortal = true;
    }
    return s;
}

StringObject* NewString(const std::string& text) {
    auto* s = New<StringObject>("NSString");
    s->text = text;
    return s;
}
// A URL object reads as its path, so methods can take either; nil and an empty string look the
// same to the caller.
std::string TextOf(id s) {
    if (!s) return {};
    if (auto* str = dynamic_cast<StringObject*>(s)) return str->text;
    if (auto* url = dynamic_cast<URLObject*>(s)) return url->path;
    throw tk::InvalidArgumentException("object of class " + ClassNameOf(s) + " is not a string");
}
QString QTextOf(id s) { return QString::fromStdString(TextOf(s)); }

id ObjectArg(const std::vector<Arg>& a, size_t i) { return At(a, i, Arg::Object).object; }
bool BoolArg(const std::vector<Arg>& a, size_t i) { return At(a, i, Arg::Bool).flag; }
double DoubleArg(const std::vector<Arg>& a, size_t i) {
    // An integer passes as a double, so 36 reads as 36.0; a missing argument falls through to At,
    // which raises the error.
    if (i < a.size() && a[i].kind == Arg::Integer) return double(a[i].integer);
    return At(a, i, Arg::Double).number;
}
int64_t IntegerArg(const std::vector<Arg>& a, size_t i) { return At(a, i, Arg::Integer).integer; }
NSRect RectArg(const std::vector<Arg>& a, size_t i) { return At(a, i, Arg::Rect).rect; }
NSRect* RectPointerArg(const std::vector<Arg>& a, size_t i) { return At(a, i, Arg::RectPointer).rectOut; }
id* ObjectPointerArg(const std::vector<Arg>& a, size_t i) { return At(a, i, Arg::ObjectPointer).objectOut; }

namespace MessageLog {
void Start() {
    Log().clear();
    Logging() = true;
}
void Stop() { Logging() = false; }
// This refers to the live log, which the next Start empties, whereas WithSelector returns copies.
const std::vector<SentMessage>& Messages() { return Log(); }
std::vector<SentMessage> WithSelector(const std::string& selector) {
    std::vector<SentMessage> out;
    for (auto& m : Log())
        if (m.selector == selector) out.push_back(m);
    return out;
}
} // namespace MessageLog

} // namespace native
