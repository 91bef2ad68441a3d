// Our stand-in for the operating system's object runtime: classes looked up by
// name, selectors by their text, and messages sent with typed arguments.
// A message to nil does nothing and gives nil; an unknown selector on a real
// object raises an error naming class and selector.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace native {

struct objc_object;
struct objc_selector;
using id = objc_object*;
using Class = objc_object*;
using SEL = const objc_selector*;
using BOOL = signed char;
constexpr BOOL YES = 1;
constexpr BOOL NO = 0;
using CFStringRef = objc_object*; // accepted wherever an NSString is expected
// Core Graphics objects: handed through messages like objects, answering none.
using CGContextRef = objc_object*;
using CGImageRef = objc_object*;

struct NSRect {
    double x = 0, y = 0, width = 0, height = 0;
};
inline NSRect NSMakeRect(double x, double y, double w, double h) { return NSRect{x, y, w, h}; }
using CGRect = NSRect;

// An argument of a message, with its kind.
struct Arg {
    enum Kind { Object, Bool, Double, Integer, Rect, RectPointer, ObjectPointer } kind = Object;
    id object = nullptr;
    bool flag = false;
    double number = 0;
    int64_t integer = 0;
    NSRect rect;
    NSRect* rectOut = nullptr;
    id* objectOut = nullptr;
};
inline Arg MakeArg(id o) { Arg a; a.kind = Arg::Object; a.object = o; return a; }
inline Arg MakeArg(std::nullptr_t) { return MakeArg(static_cast<id>(nullptr)); }
inline Arg MakeArg(BOOL b) { Arg a; a.kind = Arg::Bool; a.flag = b != 0; return a; }
inline Arg MakeArg(double d) { Arg a; a.kind = Arg::Double; a.number = d; return a; }
inline Arg MakeArg(int64_t i) { Arg a; a.kind = Arg::Integer; a.integer = i; return a; }
inline Arg MakeArg(NSRect r) { Arg a; a.kind = Arg::Rect; a.rect = r; return a; }
inline Arg MakeArg(NSRect* r) { Arg a; a.kind = Arg::RectPointer; a.rectOut = r; return a; }
inline Arg MakeArg(id* o) { Arg a; a.kind = Arg::ObjectPointer; a.objectOut = o; return a; }

struct Result {
    id object = nullptr;
    bool flag = false;
};

Result Dispatch(id receiver, SEL selector, const std::vector<Arg>& args);

// The message-sending runtime. R is id, BOOL or void, as the caller declares
// the message's result; the arguments keep their declared types.
template <class R = id, class... A> R objc_msgSend(id receiver, SEL selector, A... args) {
    Result r = Dispatch(receiver, selector, std::vector<Arg>{MakeArg(args)...});
    if constexpr (std::is_void_v<R>) {
        (void)r;
    } else if constexpr (std::is_same_v<R, BOOL>) {
        return r.flag ? YES : NO;
    } else {
        return r.object;
    }
}

SEL sel_registerName(const char* name);
const char* sel_getName(SEL selector);
// Nil when no class of that name is loaded.
Class NSClassFromString(CFStringRef name);

// A constant native string of the program; never released.
CFStringRef CFSTR(const char* text);
// Native strings. The creator releases what it made.
CFStringRef CFStringCreate(const std::string& utf8);
std::string CFStringText(CFStringRef s); // empty for nil
void CFRelease(id object);

// The name of an object's class ("NSWindow"), or of the class itself.
std::string ClassNameOf(id object);

// A record of the messages sent, for tests.
struct SentMessage {
    std::string receiver; // class name, "nil" for a message to nil
    std::string selector;
    std::vector<std::string> arguments; // rendered as text
};
namespace MessageLog {
void Start();
void Stop();
const std::vector<SentMessage>& Messages();
std::vector<SentMessage> WithSelector(const std::string& selector);
} // namespace MessageLog

// Native functions looked up by library and name ("CGContextDrawImage" in "Cocoa"),
// to be cast to their own signature as the caller declares it. Raises the
// toolkit's function-not-found error, naming both, when there is none.
using NativeFunction = void (*)();
NativeFunction LookupFunction(const std::string& library, const std::string& name);

} // namespace native
