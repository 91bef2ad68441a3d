/*
 * Takes a program from toolkit set-up through its event loop. _Main installs the exception
 * wrapper, runs the early steps that create the application object, hands the toolkit a late step
 * that brings up the main window, and then enters the loop. The application step comes before
 * InitToolkit, so the application exists by the time the window is made.
 */
#include "Startup.h"

#include "App.h"
#include "native/ObjC.h"

using namespace native;

namespace {
// Runs a program function and hands back the runtime error it raised; any
// other error goes on unchanged.
std::exception_ptr ExceptionWrapper(void (*fn)(void*), void* arg) {
    // A null result means fn returned normally.
    try {
        fn(arg);
        return nullptr;
    } catch (const tk::RuntimeException&) {
        return std::current_exception();
    }
}
} // namespace

void _Main() {
    try {
        tk::Runtime::InstallExceptionWrapper(&ExceptionWrapper);
        _EarlyStartup();
        tk::Runtime::InitToolkit(&_LateStartup);
        tk::Runtime::RunEventLoop();
    } catch (...) {
        // Also receives whatever escapes from the event loop, not just from the start-up steps.
        tk::Runtime::ReportStartupError(std::current_exception());
    }
}

void _EarlyStartup() {
    tk::Runtime::EnableHiDPI();
    tk::Runtime::InitExternalClasses();
    tk::Runtime::BindPlugins();
    _InitFileTypes();
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
}

void _LateStartup() { _MakeDefaultView(); }

void _MakeDefaultView() { MW(); }

tk::Ref<class App> App() { return tk::Cast<class App>(tk::Application::Current()); }

void CloseColorPanels() {
    Class panel = NSClassFromString(CFSTR("NSColorPanel"));
    // Asked first because sharedColorPanel would create the panel if there were none.
    if (objc_msgSend<BOOL>(panel, sel_registerName("sharedColorPanelExists")))
        objc_msgSend<void>(objc_msgSend(panel, sel_registerName("sharedColorPanel")), sel_registerName("close"));
}
