/*
 * Creates the application object, registers it with the toolkit and connects its three menu
 * commands. _NewAppInstance has to run before _ApplicationAddMenuHandlers, which fetches the
 * object through App() and insists that it exists. Each entry in the binding table pairs a menu
 * item's name with a method. The about panel is reached by Objective-C messages, the help viewer
 * as a file in the bundle.
 */
#include "App.h"

#include "GrovalModule.h"
#include "MainMenuBar.h"
#include "FileTypes.h"
#include "native/ObjC.h"

using namespace native;

void _InitFileTypes() { FileTypes::_Initialize(); }

void _NewAppInstance() {
    auto app = std::make_shared<class App>();
    app->Constructor();
    tk::NotNil(app, "application")->SetVersion(3, 0, 0, 0, 0, "", "", "");
    tk::NotNil(app, "application")->SetMenuBar(MainMenuBar());
    tk::Application::Register(app);
    CloseColorPanels();
}

void _ApplicationAddMenuHandlers() {
    struct Binding {
        const char* item;
        bool (App::*handler)();
    };
    static const Binding bindings[] = {
        {"About", &App::_About_Action},
        {"LumichordHelp", &App::_LumichordHelp_Action},
        {"FileQuit", &App::_FileQuit_Action},
    };
    for (const Binding& b : bindings) {
        tk::NotNil(App(), "application");
        // The raw pointer keeps the closure from owning the application, which must therefore
        // outlive its handlers.
        class App* app = App().get();
        auto handler = b.handler;
        App()->AddMenuHandler(b.item, [app, handler] { return (app->*handler)(); });
    }
}

// Makes sure the user's own folder of desktop pictures exists.
void App::Event_Open() {
    auto pictures = tk::NotNil(tk::SpecialFolder::Pictures(), "Pictures folder");
    auto folder = tk::NotNil(pictures->Child("Desktop pictures"), "Desktop pictures");
    if (folder->Exists()) return;
    folder->CreateFolder();
}

void App::Event_Close() {}

bool App::_About_Action() {
    SEL orderFront = sel_registerName("orderFrontStandardAboutPanel:");
    SEL shared = sel_registerName("sharedApplication");
    Class application = GrovalModule::NSClassFromString(CFSTR("NSApplication"));
    objc_msgSend<void>(objc_msgSend(application, shared), orderFront, nullptr);
    return true;
}

// Starts the help viewer that lies in our own bundle's Resources folder.
bool App::_LumichordHelp_Action() {
    // Two parents up from a.app/Contents/MacOS/program is Contents. The `::` is needed because
    // inside the class App names the class, not the function.
    auto exe = tk::NotNil(tk::NotNil(::App(), "application")->ExecutableFile(), "executable");
    auto macos = tk::NotNil(exe->Parent(), "executable folder");
    auto contents = tk::NotNil(macos->Parent(), "Contents folder");
    auto resources = tk::NotNil(contents->Child("Resources"), "Resources folder");
    auto viewer = tk::NotNil(resources->Child("Guidread.app"), "Guidread.app");
    viewer->Open(true);
    return true;
}

bool App::_FileQuit_Action() {
    // The animation moves the main window, so it comes before Quit.
    GrovalModule::SetFrameDisplayAnimate();
    tk::Runtime::Quit(0);
    return true;
}
