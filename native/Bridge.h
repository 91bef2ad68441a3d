// Where native/ meets the toolkit: the toolkit asks for a window's NSWindow, a
// text field's NSTextField and a picture's drawing context, and drains the
// objects that messages made once an event has been handled.
#pragma once

namespace tk {
class Picture;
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
// The Core Graphics context that paints into a picture (its graphics' native
// handle of type 5); the picture's graphics free it when they go. Nil is ignored.
void* NewDrawingContext(tk::Picture& target);
void FreeDrawingContext(void* context);
} // namespace native
