/*
 * Finds the module's instance handle when createRenderWindow runs and keeps it for moduleInstance,
 * which answers null before that.
 */
#include "renderwindow/renderwindow.h"

#include <dlfcn.h>

namespace {
HINSTANCE instance = nullptr;
}

HINSTANCE findModuleInstance()
{
    // The module's own file, whatever it was renamed to.
    Dl_info info{};
    // Stays null when dladdr fails, so the fixed name is tried.
    HINSTANCE found = nullptr;
    if (dladdr(reinterpret_cast<void*>(&findModuleInstance), &info) != 0 && info.dli_fname != nullptr)
        found = GetModuleHandleA(info.dli_fname);
    return found != nullptr ? found : GetModuleHandleA("tvRender.tvx");
}

void createRenderWindow() { instance = findModuleInstance(); }

void destroyRenderWindow() {}

HINSTANCE moduleInstance() { return instance; }
