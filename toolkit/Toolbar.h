// The window's toolbar and its two kinds of items.
#pragma once

#include "Core.h"
#include "Window.h"

namespace tk {

class Picture;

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

} // namespace tk
