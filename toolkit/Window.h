// Windows and the control base classes.
#pragma once

#include "Core.h"

class QWidget;

namespace tk {

class DragItem;
class MenuBar;
class Picture;
class Window;
struct WindowPrivate;

constexpr int64_t kNoIndex = -2147483648LL; // the index of a control in no array

// Any control: has a name, an index, and belongs to one window.
class Control : public Object {
public:
    std::string ClassName() const override { return "Control"; }
    const PropertyTable& Properties() const override;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& n) { name_ = n; }
    int64_t Index() const { return index_; }
    void SetIndex(int64_t i) { index_ = i; }
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool e) { enabled_ = e; }
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v) { visible_ = v; }

    Window* ParentWindow() const { return window_; }
    // Called by the window when the control is added and when the window opens.
    virtual void AttachTo(Window* w) { window_ = w; }
    virtual void RaiseOpen() {}

    // Menu handlers bound on the control (a web view's editing handlers); the
    // window asks its controls after its own.
    void AddMenuHandler(std::string itemName, std::function<bool()> handler);
    bool HasMenuHandler(std::string_view itemName) const;
    bool HandleMenuCommand(std::string_view itemName);

private:
    std::string name_;
    int64_t index_ = kNoIndex;
    bool enabled_ = true, visible_ = true;
    Window* window_ = nullptr;
    std::vector<std::pair<std::string, std::function<bool()>>> menuHandlers_;
};

// A control with a frame and a Qt widget. Left and Top count from the window's
// content area, also for a control that lies inside another (InitialParent).
class RectControl : public Control {
public:
    std::string ClassName() const override { return "RectControl"; }
    const PropertyTable& Properties() const override;
    ~RectControl() override;

    int64_t Left() const { return left_; }
    int64_t Top() const { return top_; }
    int64_t Width() const { return width_; }
    int64_t Height() const { return height_; }
    void SetLeft(int64_t v) { left_ = v; UpdateGeometry(); }
    void SetTop(int64_t v) { top_ = v; UpdateGeometry(); }
    void SetWidth(int64_t v) { width_ = v; UpdateGeometry(); }
    void SetHeight(int64_t v) { height_ = v; UpdateGeometry(); }
    void SetVisible(bool v) override;
    void SetEnabled(bool e) override;
    const std::string& InitialParent() const { return initialParent_; }
    void SetInitialParent(const std::string& name);
    std::string Tooltip() const { return tooltip_; }
    void SetTooltip(const std::string& t);
    void SetFocus();
    bool HasFocus() const;
    void Refresh();

    QWidget* Widget() const { return widget_; }
    void AttachTo(Window* w) override;

protected:
    // The concrete control makes its widget in its constructor.
    void SetWidget(QWidget* w);
    void UpdateGeometry();

private:
    QWidget* widget_ = nullptr; // cleared when Qt deletes it with its parent
    int64_t left_ = 0, top_ = 0, width_ = 100, height_ = 100;
    std::string initialParent_, tooltip_;
};

class Window : public Object {
public:
    Window();
    ~Window() override;
    std::string ClassName() const override { return "Window"; }
    const PropertyTable& Properties() const override;

    // Constructs the window: raises Layout, CreateControls and AddMenuHandlers,
    // keeps it as its class's implicit instance and opens it (at once when the
    // toolkit is running, else when its initialisation ends).
    void Construct();
    static Ref<Window> ImplicitInstance(const std::string& className);

    // Construction hooks and the window's own events.
    virtual void Layout() {}
    virtual void CreateControls() {}
    virtual void AddMenuHandlers() {}
    virtual void Event_Open() {}
    virtual void Event_Close() {}
    virtual void Event_EnableMenuItems() {}
    virtual bool Event_MouseDown(int64_t, int64_t) { return false; }
    // Asked before the window closes; true keeps it open.
    virtual bool Event_CancelClose(bool appQuitting) { return false; }
    virtual void Event_DropObject(DragItem& item, int64_t action) {}

    // Accepts file drops of this file-type name: any local file.
    void AcceptFileDrop(const std::string& typeName);
    bool AcceptsFileDrops() const;
    // Raises the drop event at an event boundary, as a drop on the window does.
    void RaiseDropObject(DragItem& item, int64_t action);

    // Controls, in creation order, under a name and an index.
    void AddControl(const std::string& name, Ref<Control> control);
    Ref<Control> ControlNamed(std::string_view name) const;               // OutOfBounds when absent
    Ref<Control> ControlNamed(std::string_view name, int64_t index) const; // the same
    int64_t ControlCount() const;
    Ref<Control> ControlAt(int64_t i) const;
    template <class T> Ref<T> Lookup(std::string_view name) const { return Cast<T>(ControlNamed(name)); }
    template <class T> Ref<T> Lookup(std::string_view name, int64_t index) const {
        return Cast<T>(ControlNamed(name, index));
    }

    void AddMenuHandler(std::string itemName, std::function<bool()> handler);
    bool HandleMenuCommand(std::string_view itemName);
    bool HasMenuHandler(std::string_view itemName) const;

    // The window's own menu bar; without one it shows the application's.
    void SetMenuBar(Ref<class MenuBar> bar);
    Ref<class MenuBar> MenuBar() const;

    void SetBackdrop(Ref<Picture> p);
    Ref<Picture> Backdrop() const;

    // Frame: Left/Top of the window's outer left and top edge on the main screen;
    // Width/Height of the content area.
    int64_t Left() const;
    int64_t Top() const;
    int64_t Width() const;
    int64_t Height() const;
    void SetWidth(int64_t v);
    void SetHeight(int64_t v);
    std::string Title() const;
    void SetTitle(const std::string& t);
    bool Visible() const;
    void SetVisible(bool v);
    bool Resizeable() const;
    void SetResizeable(bool r);
    // The title bar's buttons, as the window manager is asked to show them.
    bool HasCloseButton() const;
    void SetHasCloseButton(bool b);
    bool HasMinimizeButton() const;
    void SetHasMinimizeButton(bool b);
    bool HasMaximizeButton() const;
    void SetHasMaximizeButton(bool b);
    bool HasBackgroundColor() const;
    void SetHasBackgroundColor(bool b);
    Color BackgroundColor() const;
    void SetBackgroundColor(Color c);
    bool MenuBarVisible() const;
    void SetMenuBarVisible(bool b);

    void Minimize();
    bool IsMinimized() const;
    void Restore();
    void Close();
    bool IsOpen() const;
    bool IsClosed() const;

    // Pointer-sized native handle: the window's NSWindow.
    intptr_t Handle();

    // Lets the user move the window by dragging its background.
    bool MovableByBackground = false;

    WindowPrivate& Private() { return *d_; }
    // Raises the controls' open events in creation order, then the window's, and
    // shows it. The toolkit calls it once.
    void Open();

private:
    std::unique_ptr<WindowPrivate> d_;
};

// All windows that are open, front first.
std::vector<Ref<Window>> OpenWindows();

} // namespace tk
