/*
 * Starts the toolkit runtime, runs the program and shuts down.
 */
#include "Startup.h"

int main(int argc, char** argv, char** envp) {
    tk::Runtime::Init(argc, argv, envp);
    tk::Runtime::RunInitialisers();
    _Main();
    tk::Runtime::RunFinalisers();
    return tk::Runtime::Shutdown();
}
