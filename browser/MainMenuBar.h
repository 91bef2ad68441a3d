// The menu bar: File, Edit and Help.
#pragma once

#include "toolkit/Application.h"

class MainMenuBar : public tk::MenuBar {
public:
    std::string ClassName() const override { return "MainMenuBar"; }
    void Constructor();
    void Untitled0(); // File
    void Untitled1(); // Edit
    void Untitled2(); // Help

    static tk::Ref<class MainMenuBar> _implicitInstance;

private:
    // Makes an item of the given kind with its five fields, as the builders do.
    template <class Kind>
    static tk::Ref<tk::MenuItem> Make(const char* name, const char* text, const char* shortcut) {
        auto item = std::make_shared<Kind>();
        item->Name = name;
        item->AutoEnabled = true;
        item->Text = text;
        item->Visible = true;
        if (shortcut) item->Shortcut = shortcut; // separators get none at all
        return item;
    }
    // Appends to the top-level menu of that name, looked up afresh each time.
    void AddTo(const char* menu, tk::Ref<tk::MenuItem> item);
};

tk::Ref<class MainMenuBar> MainMenuBar();
