// The parts of the menu bar both programs build with the same code: the
// accessor and the File menu.
#include "MainMenuBar.h"

tk::Ref<class MainMenuBar> MainMenuBar::_implicitInstance;

// The bar is stored only after Constructor returns, so the builder functions must work on the bar
// they are given: calling this accessor from inside them would start building another bar.
tk::Ref<class MainMenuBar> MainMenuBar() {
    if (MainMenuBar::_implicitInstance) return MainMenuBar::_implicitInstance;
    auto bar = std::make_shared<class MainMenuBar>();
    bar->Constructor();
    MainMenuBar::_implicitInstance = bar;
    return bar;
}

// The menu must already be in the bar under this name, which is why each builder appends its
// top-level item before any entry.
void menus::AddTo(tk::MenuItem& bar, const char* menu, tk::Ref<tk::MenuItem> item) {
    tk::NotNil(bar.Child(menu), menu)->Append(std::move(item));
}

void MainMenuBar::Untitled0() {
    // The first argument is the Name that lookups use and the second is the text shown, so a
    // caption can change without breaking AddTo.
    Append(menus::Make<tk::MenuItem>("FileMenu", "ファイル", ""));
    menus::AddTo(*this, "FileMenu", menus::Make<tk::QuitMenuItem>("FileQuit", "終了", "Cmd+Q"));
}

void menus::BuildEditMenu(tk::MenuItem& bar) {
    bar.Append(Make<tk::MenuItem>("EditMenu", "編集", ""));
    // The help window looks these entries up by the same names, for its accessors and its editing
    // handlers, so a rename has to be made there too.
    AddTo(bar, "EditMenu", Make<tk::MenuItem>("EditUndo", "取り消す", "Cmd+Z"));
    AddTo(bar, "EditMenu", Make<tk::MenuItem>("EditSeparator1", "-", nullptr));
    AddTo(bar, "EditMenu", Make<tk::MenuItem>("EditCut", "カット", "Cmd+X"));
    AddTo(bar, "EditMenu", Make<tk::MenuItem>("EditCopy", "コピー", "Cmd+C"));
    AddTo(bar, "EditMenu", Make<tk::MenuItem>("EditPaste", "貼り付け", "Cmd+V"));
    AddTo(bar, "EditMenu", Make<tk::MenuItem>("EditClear", "削除", ""));
    AddTo(bar, "EditMenu", Make<tk::MenuItem>("EditSeparator2", "-", nullptr));
    AddTo(bar, "EditMenu", Make<tk::MenuItem>("EditSelectAll", "すべてを選択", "Cmd+A"));
}
