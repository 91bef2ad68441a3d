// The window module: native calls on the main window and a pause.
#pragma once

#include "native/ObjC.h"

namespace GrovalModule {
void MakeWindowTransparent(intptr_t window);
void SetMovableWindow(intptr_t window);
native::Class NSClassFromString(native::CFStringRef name);
void StopTimes(double value);
void SetAlphaValue(intptr_t window, double alpha);
void SetFrameDisplayAnimate();
} // namespace GrovalModule
