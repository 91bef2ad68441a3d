// Where native/ meets the toolkit: the toolkit asks for a window's NSWindow, and
// drains the objects that messages made once an event has been handled.
#pragma once

namespace tk {
class TextField;
class Window;
}

namespace native {
// The NSWindow object standing for a toolkit window; the same object for the
// window's life.
void* NSWindowFor(tk::Window& w);
// Forgets the NSWindow of a window that goes away.
void ForgetWindow(tk::Window& w);
// The NSTextField object standing for a toolkit text field, and forgetting it.
void* NSTextFieldFor(tk::TextField& f);
void ForgetTextField(tk::TextField& f);
// Releases the objects handed out by messages since the last drain.
void DrainAutoreleasePool();
} // namespace native
