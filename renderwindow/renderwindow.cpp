#include "renderwindow/renderwindow.h"

#include <dlfcn.h>

namespace {
HINSTANCE instance = nullptr;
}

void createRenderWindow()
{
    // The module's own file, whatever it was renamed to.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&createRenderWindow), &info) != 0 && info.dli_fname != nullptr)
        instance = GetModuleHandleA(info.dli_fname);
    if (instance == nullptr)
        instance = GetModuleHandleA("tvRender.tvx");
}

void destroyRenderWindow() {}

HINSTANCE moduleInstance()
{
    return instance;
}
