// The main window's toolbar: seven flexible spaces push five buttons to the right.
#pragma once

#include "toolkit/Controls.h"

class Toolbar1 : public tk::Toolbar {
public:
    std::string ClassName() const override { return "Toolbar1"; }
    void Constructor();

    tk::Ref<tk::ToolButton> ToolItem2;
    tk::Ref<tk::ToolbarButton> ToolItem4, ToolItem7, ToolItem1, ToolItem8, ToolItem10, ToolItem9, ToolItem6;
    tk::Ref<tk::ToolButton> ButtonItem0, ToolItem5;
    tk::Ref<tk::ToolbarButton> ButtonItem1;
    tk::Ref<tk::ToolButton> ButtonItem2;
    tk::Ref<tk::ToolbarButton> ButtonItem3, ToolItem3;
    tk::Ref<tk::ToolButton> ButtonItem4, ToolItem11;
};
