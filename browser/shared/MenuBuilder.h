// How both programs' menu builders make their items and place them.
#pragma once

#include "toolkit/Application.h"

namespace menus {

// Makes an item of the given kind with its five fields, in the builders' order.
template <class Kind>
tk::Ref<tk::MenuItem> Make(const char* name, const char* text, const char* shortcut) {
    auto item = std::make_shared<Kind>();
    item->Name = name;
    item->AutoEnabled = true;
    item->Text = text;
    item->Visible = true;
    if (shortcut) item->Shortcut = shortcut; // separators get none at all
    return item;
}

// Appends to the bar's top-level menu of that name, looked up afresh each time.
void AddTo(tk::MenuItem& bar, const char* menu, tk::Ref<tk::MenuItem> item);

// The Edit menu both programs share, up to "すべてを選択": the top-level item,
// then its eight entries, each appended to the menu looked up by name.
void BuildEditMenu(tk::MenuItem& bar);

} // namespace menus
