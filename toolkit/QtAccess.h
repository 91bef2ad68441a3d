// Where the toolkit meets Qt and native/: the Qt objects behind a window and a
// picture. Only toolkit/ and native/ sources include this header.
#pragma once

#include "Window.h"

#include <QCursor>
#include <QImage>
#include <QMainWindow>
#include <QPointer>

class QToolBar;

namespace tk {

class ContentWidget;
class MouseCursor;

struct WindowPrivate {
    Window* owner = nullptr;
    QMainWindow* frame = nullptr;   // the top-level window: menu bar, toolbar, content
    ContentWidget* content = nullptr; // the content area: backdrop and controls
    std::vector<std::pair<std::string, Ref<Control>>> controls;
    std::vector<std::pair<std::string, std::function<bool()>>> menuHandlers;
    std::vector<std::string> dropTypes; // file-type names the window accepts drops of
    Ref<Picture> backdrop;
    Ref<class MenuBar> menuBar;
    Color backgroundColor{255, 255, 255, 0};
    bool hasBackgroundColor = false;
    bool constructed = false, opened = false, closed = false;
    int64_t width = 100, height = 100;
    void* nativeWindow = nullptr; // NSWindow, made on first use of Handle()
    QMainWindow* Frame() const { return frame; }
};

// The Qt widget that shows a window's content area.
QWidget* ContentOf(Window& w);
QMainWindow* FrameOf(Window& w);
// The window that a top-level Qt widget belongs to (nil when none).
Window* WindowOfFrame(QWidget* frame);

QImage ToQImage(const Picture& p);
// The picture's own pixels, decoded, for native/ to paint into; a picture that
// shares them with another copies them when painted on.
QImage& PixelsForPainting(Picture& p);
QColor ToQColor(Color c);
// The Qt cursor that shows a toolkit cursor.
QCursor ToQCursor(const MouseCursor& c);

} // namespace tk
