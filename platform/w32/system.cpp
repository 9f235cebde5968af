// Module handles, exported symbols, the message box and the window class
// library's module state, as the module's original platform offers them.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "w32/afxwin.h"
#include "w32/w32.h"
#include "w32/windows.h"

namespace {

TvW32Module hostProgram{0, nullptr};

tvplat::ModuleRecord* recordOf(HMODULE module) { return tvplat::moduleByHandle(module); }

}  // namespace

void OutputDebugStringA(const char* text)
{
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (tvplat::ModuleRecord* module = tvplat::callingModule()) {
        module->debugText = line;
        tvplat::tracef(tvplat::TraceDebug, "%s says: %s", module->fileName.c_str(), line.c_str());
    } else {
        tvplat::tracef(tvplat::TraceDebug, "%s", line.c_str());
    }
}

HMODULE GetModuleHandleA(const char* moduleName)
{
    if (!moduleName)
        return &hostProgram;
    tvplat::ModuleRecord* record = tvplat::moduleByName(moduleName);
    return record ? reinterpret_cast<HMODULE>(record) : nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, char* path, DWORD size)
{
    if (!path || size == 0)
        return 0;
    std::string full;
    if (!module || module == &hostProgram) {
        full = tvplat::runningProgramPath();
    } else if (tvplat::ModuleRecord* record = recordOf(module)) {
        char buffer[PATH_MAX];
        full = ::realpath(record->path.c_str(), buffer) ? buffer : record->path;
    }
    if (full.empty())
        return 0;
    size_t n = std::min<size_t>(full.size(), size - 1);
    std::memcpy(path, full.data(), n);
    path[n] = '\0';
    return static_cast<DWORD>(n);
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (!name)
        return nullptr;
    void* address = nullptr;
    if (!module || module == &hostProgram) {
        if (tvplat::config().hiddenSymbols.count(name))
            return nullptr;
        address = ::dlsym(RTLD_DEFAULT, name);
    } else if (void* library = tvplat::libraryOf(module)) {
        address = ::dlsym(library, name);
    } else if (tvplat::ModuleRecord* record = recordOf(module)) {
        address = ::dlsym(record->handle, name);
    }
    return reinterpret_cast<FARPROC>(address);
}

BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

int MessageBoxA(HWND, const char* text, const char* caption, UINT type)
{
    tvplat::transcriptf("** %s: %s\n", caption ? caption : "", text ? text : "");
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

AFX_MODULE_STATE* AfxGetModuleState()
{
    static AFX_MODULE_STATE state{nullptr};
    return &state;
}
