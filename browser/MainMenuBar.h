// The menu bar: File, Edit and Help.
#pragma once

#include "MenuBuilder.h"

class MainMenuBar : public tk::MenuBar {
public:
    std::string ClassName() const override { return "MainMenuBar"; }
    void Constructor();
    void Untitled0(); // File
    void Untitled1(); // Edit
    void Untitled2(); // Help

    static tk::Ref<class MainMenuBar> _implicitInstance;
};

tk::Ref<class MainMenuBar> MainMenuBar();
