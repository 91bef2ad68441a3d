// Lumichord's Edit and Help menus.
#include "MainMenuBar.h"

// The order of these calls is the order of the menus, since each one appends its top-level item to
// the end of the bar.
void MainMenuBar::Constructor() {
    Untitled0();
    Untitled1();
    Untitled2();
}

void MainMenuBar::Untitled1() {
    menus::BuildEditMenu(*this);
    // Runs after BuildEditMenu, so this separator lands below EditSelectAll.
    menus::AddTo(*this, "EditMenu", menus::Make<tk::MenuItem>("UntitledSeparator", "-", nullptr));
}

void MainMenuBar::Untitled2() {
    Append(menus::Make<tk::MenuItem>("HelpMenu", "ヘルプ", ""));
    menus::AddTo(*this, "HelpMenu", menus::Make<tk::MenuItem>("LumichordHelp", "Lumichord ヘルプ(Guidreader)", "Cmd+?"));
    menus::AddTo(*this, "HelpMenu", menus::Make<tk::ApplicationMenuItem>("About", "Lumichord について", ""));
}
