// The parts of the menu bar both programs build with the same code: the
// accessor and the File menu.
#include "MainMenuBar.h"

tk::Ref<class MainMenuBar> MainMenuBar::_implicitInstance;

tk::Ref<class MainMenuBar> MainMenuBar() {
    if (MainMenuBar::_implicitInstance) return MainMenuBar::_implicitInstance;
    auto bar = std::make_shared<class MainMenuBar>();
    bar->Constructor();
    MainMenuBar::_implicitInstance = bar;
    return bar;
}

void MainMenuBar::AddTo(const char* menu, tk::Ref<tk::MenuItem> item) {
    tk::NotNil(Child(menu), menu)->Append(std::move(item));
}

void MainMenuBar::Untitled0() {
    Append(Make<tk::MenuItem>("FileMenu", "ファイル", ""));
    AddTo("FileMenu", Make<tk::QuitMenuItem>("FileQuit", "終了", "Cmd+Q"));
}
