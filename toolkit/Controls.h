// The toolkit's controls: list box, canvas, label, rectangle, pop-up menu,
// timer, toolbar; and the clipboard, mouse cursors and screens they work with.
#pragma once

#include "Core.h"
#include "Window.h"

namespace tk {

class FolderItem;
class Graphics;
class Picture;

struct Rect {
    int64_t left = 0, top = 0, width = 0, height = 0;
};

// What a drag carries, or what a drop brought.
class DragItem : public Object {
public:
    std::string ClassName() const override { return "DragItem"; }
    Ref<class FolderItem> FolderItem;                // the file dragged or dropped (nil: none)
    std::vector<Ref<class FolderItem>> FolderItems; // every file of a drop, in order
};

// A control whose texts have a font. Shared by list box, label and pop-up menu.
class TextControl : public RectControl {
public:
    std::string ClassName() const override { return "TextControl"; }
    const PropertyTable& Properties() const override;

    std::string FontName() const { return fontName_; }
    void SetFontName(const std::string& n) { fontName_ = n; ApplyFont(); }
    double FontSize() const { return fontSize_; } // 0: the default size
    void SetFontSize(double s) { fontSize_ = s; ApplyFont(); }
    bool Bold() const { return bold_; }
    void SetBold(bool b) { bold_ = b; ApplyFont(); }
    bool Italic() const { return italic_; }
    void SetItalic(bool b) { italic_ = b; ApplyFont(); }
    bool Underline() const { return underline_; }
    void SetUnderline(bool b) { underline_ = b; ApplyFont(); }

protected:
    void ApplyFont();

private:
    std::string fontName_ = "System";
    double fontSize_ = 0;
    bool bold_ = false, italic_ = false, underline_ = false;
};

class ListBox : public TextControl {
public:
    ListBox();
    std::string ClassName() const override { return "ListBox"; }
    const PropertyTable& Properties() const override;
    void RaiseOpen() override { Open.Raise(*this); }

    Event<void(ListBox&)> Open;
    Event<void(ListBox&)> DoubleClick;
    Event<bool(ListBox&, DragItem&, int64_t row)> DragRow;          // true lets the drag start
    Event<void(ListBox&, DragItem&, int64_t action)> DropObject;
    Event<bool(ListBox&, Graphics&, int64_t row, int64_t column)> CellBackgroundPaint; // true: painted

    void RemoveAllRows();
    void AddRow(const std::vector<std::string>& cells);
    void AddRow(const std::string& text) { AddRow(std::vector<std::string>{text}); }
    int64_t RowCount() const;
    std::string CellTextAt(int64_t row, int64_t column = 0) const; // OutOfBounds outside the rows
    int64_t SelectedRowIndex() const;                              // -1 when none
    void SetSelectedRowIndex(int64_t row); // -1 clears; a row that does not exist selects nothing
    std::string SelectedRowValue() const;  // the list's text: the selected row's, empty when none
    // Accept file drops of this file-type name.
    void AcceptFileDrop(const std::string& typeName);
    const std::vector<std::string>& AcceptedDropTypes() const { return dropTypes_; }

private:
    std::string InitialValue() const { return initialValue_; }
    void SetInitialValue(const std::string& rows);
    bool HasBorder() const { return hasBorder_; }
    void SetHasBorder(bool b);
    bool HasHorizontalScrollbar() const { return hScroll_; }
    void SetHasHorizontalScrollbar(bool b) { hScroll_ = b; ApplyScrollbars(); }
    bool HasVerticalScrollbar() const { return vScroll_; }
    void SetHasVerticalScrollbar(bool b) { vScroll_ = b; ApplyScrollbars(); }
    bool AllowAutoHideScrollbars() const { return autoHide_; }
    void SetAllowAutoHideScrollbars(bool b) { autoHide_ = b; ApplyScrollbars(); }
    bool AllowRowDragging() const { return allowDrag_; }
    void SetAllowRowDragging(bool b);
    void ApplyScrollbars();

    std::vector<std::string> dropTypes_;
    std::string initialValue_;
    bool hasBorder_ = true, hScroll_ = false, vScroll_ = true, autoHide_ = true, allowDrag_ = false;
};

class MouseCursor : public Object {
public:
    // A cursor made from a picture (nil gives the standard pointer) and a hot spot.
    MouseCursor(Ref<class Picture> picture, int64_t hotX, int64_t hotY);
    std::string ClassName() const override { return "MouseCursor"; }
    // The built-in cursors by name: ArrowAllDirections, ArrowEastWest, ... StandardPointer, Wait.
    // Nil for an unknown name.
    static Ref<MouseCursor> BuiltIn(std::string_view name);

    Ref<class Picture> Picture() const { return picture_; }
    int64_t HotX() const { return hotX_; }
    int64_t HotY() const { return hotY_; }
    const std::string& BuiltInName() const { return builtIn_; }

private:
    MouseCursor() = default;
    Ref<class Picture> picture_;
    int64_t hotX_ = 0, hotY_ = 0;
    std::string builtIn_;
};

class Canvas : public RectControl {
public:
    Canvas();
    std::string ClassName() const override { return "Canvas"; }
    const PropertyTable& Properties() const override;
    void RaiseOpen() override { Open.Raise(*this); }

    Event<void(Canvas&)> Open;
    Event<void(Canvas&, Graphics&, const std::vector<Rect>&)> Paint;
    Event<bool(Canvas&, int64_t x, int64_t y)> MouseDown; // true: the press is handled
    Event<void(Canvas&, int64_t x, int64_t y)> DoubleClick;

    // Drawn at 0,0 at its own size below whatever Paint draws.
    void SetBackdrop(Ref<Picture> p);
    Ref<Picture> Backdrop() const { return backdrop_; }
    void SetMouseCursor(Ref<MouseCursor> c);
    Ref<MouseCursor> GetMouseCursor() const { return cursor_; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);
    bool AllowFocus() const { return allowFocus_; }
    void SetAllowFocus(bool f);

private:
    Ref<Picture> backdrop_;
    Ref<MouseCursor> cursor_;
    bool transparent_ = false, allowFocus_ = false;
};

class Label : public TextControl {
public:
    Label();
    std::string ClassName() const override { return "Label"; }
    const PropertyTable& Properties() const override;

    std::string Text() const;
    void SetText(const std::string& t);
    Color TextColor() const { return textColor_; }
    void SetTextColor(Color c);
    int64_t TextAlignment() const { return alignment_; } // 0 default (left), 1 left, 2 centre, 3 right
    void SetTextAlignment(int64_t a);

private:
    bool Multiline() const;
    void SetMultiline(bool m);
    bool Selectable() const;
    void SetSelectable(bool s);

    Color textColor_{};
    int64_t alignment_ = 0;
};

// A filled rectangle with a bevelled border.
class Rectangle : public RectControl {
public:
    Rectangle();
    std::string ClassName() const override { return "Rectangle"; }
    const PropertyTable& Properties() const override;

    Color FillColor() const { return fill_; }
    void SetFillColor(Color c) { fill_ = c; Refresh(); }
    Color TopLeftColor() const { return topLeft_; }
    void SetTopLeftColor(Color c) { topLeft_ = c; Refresh(); }
    Color BottomRightColor() const { return bottomRight_; }
    void SetBottomRightColor(Color c) { bottomRight_ = c; Refresh(); }
    double BorderThickness() const { return border_; }
    void SetBorderThickness(double t) { border_ = t; Refresh(); }

private:
    Color fill_{255, 255, 255, 0}, topLeft_{}, bottomRight_{};
    double border_ = 1;
};

class PopupMenu : public TextControl {
public:
    PopupMenu();
    std::string ClassName() const override { return "PopupMenu"; }
    const PropertyTable& Properties() const override;
    void RaiseOpen() override { Open.Raise(*this); }

    Event<void(PopupMenu&)> Open;
    Event<void(PopupMenu&)> Change; // also for a selection made by code

    void AddRows(const std::vector<std::string>& rows);
    void AddRow(const std::string& row) { AddRows({row}); }
    void RemoveAllRows();
    int64_t RowCount() const;
    std::string RowTextAt(int64_t row) const;
    int64_t SelectedRowIndex() const; // -1 when none
    void SetSelectedRowIndex(int64_t row);
    std::string SelectedRowValue() const; // empty when none

private:
    std::string InitialValue() const { return initialValue_; }
    void SetInitialValue(const std::string& rows);

    std::string initialValue_;
};

class Timer : public Control {
public:
    Timer();
    ~Timer() override;
    std::string ClassName() const override { return "Timer"; }
    const PropertyTable& Properties() const override;

    Event<void(Timer&)> Action;

    enum Mode : int64_t { Off = 0, Single = 1, Multiple = 2 };
    int64_t Period() const { return period_; }
    void SetPeriod(int64_t ms);
    int64_t RunMode() const { return mode_; }
    void SetRunMode(int64_t mode);
    void SetEnabled(bool e) override;
    bool IsRunning() const; // whether it will fire
    // Fires once now, as a period ending would (tests drive timers this way).
    void Fire();

private:
    struct TimerPrivate;
    std::unique_ptr<TimerPrivate> t_;
    int64_t period_ = 1000, mode_ = Off;
};

class ToolItem : public Object {
public:
    std::string ClassName() const override { return "ToolItem"; }
    enum Style : int64_t { PushButton = 0, Separator = 1, FlexibleSpace = 5 };
    std::string Name, Caption;
    bool Enabled = true;
    int64_t Style = PushButton;
    Ref<Picture> Icon;
    // The text shown on hover: the help text of a tool button, the tooltip of a toolbar button.
    virtual std::string HoverText() const = 0;
};

class ToolButton : public ToolItem {
public:
    std::string ClassName() const override { return "ToolButton"; }
    std::string HelpTag;
    std::string HoverText() const override { return HelpTag; }
};

class ToolbarButton : public ToolItem {
public:
    std::string ClassName() const override { return "ToolbarButton"; }
    std::string Tooltip;
    std::string HoverText() const override { return Tooltip; }
};

// The window's toolbar: shown along the top of the window, outside the content area.
class Toolbar : public Control {
public:
    Toolbar();
    ~Toolbar() override;
    std::string ClassName() const override { return "Toolbar"; }
    const PropertyTable& Properties() const override;
    void RaiseOpen() override { Open.Raise(*this); }
    void AttachTo(Window* w) override;
    void SetVisible(bool v) override;

    Event<void(Toolbar&, ToolItem&)> Action;
    Event<void(Toolbar&)> Open;

    void AddItem(Ref<ToolItem> item);
    int64_t Count() const;
    Ref<ToolItem> Item(int64_t index) const; // from 0
    // Raises Action for the item of that name, as a click would.
    void Click(std::string_view itemName);
    QWidget* Widget() const;

private:
    struct ToolbarPrivate;
    std::unique_ptr<ToolbarPrivate> p_;
};

namespace Clipboard {
void SetPicture(Ref<Picture> p);
Ref<Picture> GetPicture(); // nil when the clipboard holds none
} // namespace Clipboard

namespace Screen {
int64_t Count();
int64_t Width(int64_t index = 0);  // points
int64_t Height(int64_t index = 0);
} // namespace Screen

} // namespace tk
