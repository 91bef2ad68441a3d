// Every class and selector that native/ answers, and every function it lends by
// name, in one place. A selector missing here raises an error naming class and
// selector; a function missing here, one naming function and library.
#include "Internal.h"

namespace native {

// Ties the names that programs use at run time to the C++ functions that answer them, through
// three tables: methods by class and selector, class names that have no methods, and plain
// functions by library and name. DECLARE gives each method function the one signature the table
// can hold: the receiver, then the arguments as a vector of Arg. A new method needs both a DECLARE
// line and a row in MethodTable; with the first alone it compiles but is not found, and a row
// alone does not compile.
#define DECLARE(fn) Result fn(id, const std::vector<Arg>&)
DECLARE(NSApplication_sharedApplication);
DECLARE(NSApplication_orderFrontStandardAboutPanel);
DECLARE(NSColorPanel_sharedColorPanelExists);
DECLARE(NSColorPanel_sharedColorPanel);
DECLARE(NSColorPanel_close);
DECLARE(NSColor_colorWithCalibratedWhite_alpha);
DECLARE(NSImage_imageNamed);
DECLARE(NSImage_CGImageForProposedRect_context_hints);
DECLARE(NSString_stringWithString);
DECLARE(NSString_pathExtension);
DECLARE(NSURL_fileURLWithPath);
DECLARE(NSURL_lastPathComponent);
DECLARE(NSURL_path);
DECLARE(NSScreen_mainScreen);
DECLARE(NSSound_soundNamed);
DECLARE(NSSound_play);
DECLARE(NSSound_stop);
DECLARE(NSSound_isPlaying);
DECLARE(NSTextField_setBezelStyle);
DECLARE(NSWindow_setBackgroundColor);
DECLARE(NSWindow_backgroundColor);
DECLARE(NSWindow_setOpaque);
DECLARE(NSWindow_isOpaque);
DECLARE(NSWindow_invalidateShadow);
DECLARE(NSWindow_setMovableByWindowBackground);
DECLARE(NSWindow_isMovableByWindowBackground);
DECLARE(NSWindow_setAlphaValue);
DECLARE(NSWindow_setFrame_display_animate);
DECLARE(NSWorkspace_sharedWorkspace);
DECLARE(NSWorkspace_selectFile_inFileViewerRootedAtPath);
DECLARE(NSWorkspace_openFile_withApplication);
DECLARE(NSWorkspace_desktopImageURLForScreen);
DECLARE(NSWorkspace_desktopImageOptionsForScreen);
DECLARE(NSWorkspace_setDesktopImageURL_forScreen_options_error);
DECLARE(NSDictionary_objectForKey);
DECLARE(NSError_localizedDescription);
#undef DECLARE

// In each row '+' marks a message to the class itself and '-' one to an instance, so
// sharedWorkspace is '+' and openFile:withApplication: is '-'. The selector's colons are part of
// its name and give the number of arguments: setFrame:display:animate: takes three, play none. The
// function's name is only a convention, with underscores for inner colons; the strings in the row
// are what counts.
const std::vector<MethodEntry>& MethodTable() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference and to pointers into it.
    static const std::vector<MethodEntry> table = {
        {"NSApplication", '+', "sharedApplication", NSApplication_sharedApplication},
        {"NSApplication", '-', "orderFrontStandardAboutPanel:", NSApplication_orderFrontStandardAboutPanel},
        {"NSColorPanel", '+', "sharedColorPanelExists", NSColorPanel_sharedColorPanelExists},
        {"NSColorPanel", '+', "sharedColorPanel", NSColorPanel_sharedColorPanel},
        {"NSColorPanel", '-', "close", NSColorPanel_close},
        {"NSColor", '+', "colorWithCalibratedWhite:alpha:", NSColor_colorWithCalibratedWhite_alpha},
        {"NSImage", '+', "imageNamed:", NSImage_imageNamed},
        {"NSImage", '-', "CGImageForProposedRect:context:hints:", NSImage_CGImageForProposedRect_context_hints},
        {"NSString", '+', "stringWithString:", NSString_stringWithString},
        {"NSString", '-', "pathExtension", NSString_pathExtension},
        {"NSURL", '+', "fileURLWithPath:", NSURL_fileURLWithPath},
        {"NSURL", '-', "lastPathComponent", NSURL_lastPathComponent},
        {"NSURL", '-', "path", NSURL_path},
        {"NSScreen", '+', "mainScreen", NSScreen_mainScreen},
        {"NSSound", '+', "soundNamed:", NSSound_soundNamed},
        {"NSSound", '-', "play", NSSound_play},
        {"NSSound", '-', "stop", NSSound_stop},
        {"NSSound", '-', "isPlaying", NSSound_isPlaying},
        {"NSTextField", '-', "setBezelStyle:", NSTextField_setBezelStyle},
        {"NSWindow", '-', "setBackgroundColor:", NSWindow_setBackgroundColor},
        {"NSWindow", '-', "backgroundColor", NSWindow_backgroundColor},
        {"NSWindow", '-', "setOpaque:", NSWindow_setOpaque},
        {"NSWindow", '-', "isOpaque", NSWindow_isOpaque},
        {"NSWindow", '-', "invalidateShadow", NSWindow_invalidateShadow},
        {"NSWindow", '-', "setMovableByWindowBackground:", NSWindow_setMovableByWindowBackground},
        {"NSWindow", '-', "isMovableByWindowBackground", NSWindow_isMovableByWindowBackground},
        {"NSWindow", '-', "setAlphaValue:", NSWindow_setAlphaValue},
        {"NSWindow", '-', "setFrame:display:animate:", NSWindow_setFrame_display_animate},
        {"NSWorkspace", '+', "sharedWorkspace", NSWorkspace_sharedWorkspace},
        {"NSWorkspace", '-', "selectFile:inFileViewerRootedAtPath:", NSWorkspace_selectFile_inFileViewerRootedAtPath},
        {"NSWorkspace", '-', "openFile:withApplication:", NSWorkspace_openFile_withApplication},
        {"NSWorkspace", '-', "desktopImageURLForScreen:", NSWorkspace_desktopImageURLForScreen},
        {"NSWorkspace", '-', "desktopImageOptionsForScreen:", NSWorkspace_desktopImageOptionsForScreen},
        {"NSWorkspace", '-', "setDesktopImageURL:forScreen:options:error:",
         NSWorkspace_setDesktopImageURL_forScreen_options_error},
        {"NSDictionary", '-', "objectForKey:", NSDictionary_objectForKey},
        {"NSError", '-', "localizedDescription", NSError_localizedDescription},
    };
    return table;
}

// These classes answer no message and so have no row in MethodTable, yet objects of them exist:
// NewDrawingContext looks up "CGContext" by name for each context it makes.
const std::vector<const char*>& OpaqueTypes() {
    static const std::vector<const char*> types = {"CGContext", "CGImage"};
    return types;
}

// Defined in CoreGraphics.cpp. The parameter types must match there, since a difference would
// declare another overload and fail at link time.
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);

// Native functions by library and name.
NativeFunction LookupFunction(const std::string& library, const std::string& name) {
    struct Entry {
        const char* library;
        const char* name;
        NativeFunction fn;
    };
    // The cast drops the real signature, so a caller has to cast the pointer back to exactly that
    // type before calling it; the compiler cannot check this.
    static const std::vector<Entry> functions = {
        {"Cocoa", "CGContextDrawImage", reinterpret_cast<NativeFunction>(&CGContextDrawImage)},
    };
    // Both names must match exactly, case included: "Cocoa" with "CGContextDrawImage" is found,
    // the same function under "cocoa" is not. The left sides are std::string, so this compares
    // text and not pointers.
    for (auto& e : functions)
        if (library == e.library && name == e.name) return e.fn;
    // A miss throws instead of returning null, so a caller need not test the result.
    throw tk::FunctionNotFoundException("function " + name + " not found in " + library);
}

} // namespace native
