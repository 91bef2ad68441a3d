#include "GrovalModule.h"

#include "MW.h"
#include "toolkit/Application.h"

using namespace native;

namespace GrovalModule {

void MakeWindowTransparent(intptr_t window) {
    id w = reinterpret_cast<id>(window);
    SEL setBackgroundColor = sel_registerName("setBackgroundColor:");
    SEL colorWithWhite = sel_registerName("colorWithCalibratedWhite:alpha:");
    Class color = GrovalModule::NSClassFromString(CFSTR("NSColor"));
    id clear = objc_msgSend(color, colorWithWhite, 1.0, 0.0);
    objc_msgSend<void>(w, setBackgroundColor, clear);
    objc_msgSend<void>(w, sel_registerName("setOpaque:"), NO);
    objc_msgSend<void>(w, sel_registerName("invalidateShadow"));
}

void SetMovableWindow(intptr_t window) {
    objc_msgSend<void>(reinterpret_cast<id>(window), sel_registerName("setMovableByWindowBackground:"), YES);
}

Class NSClassFromString(CFStringRef name) { return native::NSClassFromString(name); }

// Waits while 60 x the entry tick count minus the current one stays below the
// value, letting the event loop work meanwhile. For any tick count the program
// meets the difference is never below 20, so the one call returns at once.
void StopTimes(double value) {
    int64_t t0 = tk::Ticks();
    while (double(60 * t0 - tk::Ticks()) < value) tk::Runtime::ProcessPendingEvents();
}

void SetAlphaValue(intptr_t window, double alpha) {
    objc_msgSend<void>(reinterpret_cast<id>(window), sel_registerName("setAlphaValue:"), alpha);
}

// The quit animation: half the size, centred where it was, wholly below the
// bottom of the screen.
void SetFrameDisplayAnimate() {
    double L = double(MW()->Left()), W = double(MW()->Width()), H = double(MW()->Height());
    NSRect frame{L + W / 4, -H / 2, W / 2, H / 2};
    SEL setFrame = sel_registerName("setFrame:display:animate:");
    objc_msgSend<void>(reinterpret_cast<id>(MW()->Handle()), setFrame, frame, YES, YES);
}

} // namespace GrovalModule
