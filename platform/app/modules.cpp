// Loading and unloading modules through the entry protocol, and the stack
// of modules whose code is running.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "tv/tvhost.h"
#include "tv/tvrx.h"

namespace tvplat {

namespace {

// Every module record, in the order their start-up finished; records of
// modules still starting are at the end.
std::vector<std::unique_ptr<ModuleRecord>>& records()
{
    static std::vector<std::unique_ptr<ModuleRecord>> list;
    return list;
}

std::vector<ModuleRecord*> callStack;

std::string realPath(const std::string& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return buffer;
    return path;
}

void warnLeftovers(ModuleRecord* module)
{
    for (const std::string& name : dropServicesOf(module))
        transcriptf("; warning: %s left the service %s behind\n", module->fileName.c_str(), name.c_str());
    for (const std::string& group : dropCommandsOf(module))
        transcriptf("; warning: %s left the command group %s behind\n", module->fileName.c_str(), group.c_str());
    if (int n = dropReactorsOf(module))
        transcriptf(
            "; warning: %s left %d document reactor%s behind\n", module->fileName.c_str(), n, n == 1 ? "" : "s");
    if (int n = dropDatabaseReactorsOf(module))
        transcriptf(
            "; warning: %s left %d database reactor%s behind\n", module->fileName.c_str(), n, n == 1 ? "" : "s");
    forgetFunctionsOf(module);
}

void dropRecord(ModuleRecord* module)
{
    warnLeftovers(module);
    for (Document* document : documents())
        document->drawingLoadedIn.erase(module);
    if (module->handle)
        ::dlclose(module->handle);
    auto& list = records();
    list.erase(std::remove_if(
                   list.begin(), list.end(), [&](const std::unique_ptr<ModuleRecord>& r) { return r.get() == module; }),
               list.end());
}

// A bare file name is looked for in the folders of the loaded modules and
// in the program's folder, and nowhere else.
std::string findTrustedModule(const std::string& name)
{
    std::vector<std::string> folders;
    for (const auto& record : records())
        folders.push_back(folderOf(realPath(record->path)));
    folders.push_back(config().programFolder);
    for (const std::string& folder : folders) {
        std::string candidate = joinPath(folder, name);
        if (!folder.empty() && isFile(candidate))
            return candidate;
    }
    return std::string();
}

bool loadAt(const std::string& requested, std::string* error)
{
    std::string path = normalisePath(requested);
    std::string name = fileNameOf(path);
    if (config().blockedModules.count(upper(name))) {
        *error = "the module " + name + " is not loaded in this session";
        return false;
    }
    if (!hasFolder(path)) {
        path = findTrustedModule(name);
        if (path.empty()) {
            *error = "can't find the module " + name;
            return false;
        }
    }
    if (!isFile(path)) {
        *error = "can't find the module " + path;
        return false;
    }
    std::string real = realPath(path);
    for (const auto& record : records())
        if (realPath(record->path) == real)
            return true;

    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        *error = "can't load " + path + ": " + (why ? why : "unknown reason");
        return false;
    }
    auto entry = reinterpret_cast<TvRxEntryPointFn>(::dlsym(handle, "tvrxEntryPoint"));
    auto version = reinterpret_cast<TvRxApiVersionFn>(::dlsym(handle, "tvrxGetApiVersion"));
    if (!entry || !version) {
        ::dlclose(handle);
        *error = path + " is not a module of this host";
        return false;
    }
    int built = version();
    if (built != TVRX_API_VERSION) {
        ::dlclose(handle);
        *error = path + " was built for interface version " + std::to_string(built) + ", this host has " +
                 std::to_string(TVRX_API_VERSION);
        return false;
    }

    auto owned = std::make_unique<ModuleRecord>();
    ModuleRecord* module = owned.get();
    module->path = path;
    module->fileName = name;
    module->handle = handle;
    module->entry = entry;
    records().push_back(std::move(owned));
    tracef(TraceModule, "module %s starts", name.c_str());

    if (callEntry(module, TVRX_INITIALISE, module) != TVRX_RET_OK) {
        tracef(TraceModule, "module %s refused to start", name.c_str());
        // What it told the developer on its way out says why.
        *error = name + " refused to start";
        if (!module->debugText.empty())
            *error += " (" + module->debugText + ")";
        dropRecord(module);
        return false;
    }
    // Its start-up is finished: it goes after every module that finished
    // before it, so that modules it loaded itself stay until it has left.
    auto& list = records();
    auto it = std::find_if(
        list.begin(), list.end(), [&](const std::unique_ptr<ModuleRecord>& r) { return r.get() == module; });
    std::unique_ptr<ModuleRecord> moved = std::move(*it);
    list.erase(it);
    list.push_back(std::move(moved));
    module->state = ModuleRecord::Running;
    if (Document* document = currentDoc())
        loadDrawingInModules(document);
    return true;
}

bool unload(ModuleRecord* module, std::string* error)
{
    if (module->state != ModuleRecord::Running) {
        if (error)
            *error = module->fileName + " is busy";
        return false;
    }
    module->state = ModuleRecord::Stopping;
    tracef(TraceModule, "module %s unloads", module->fileName.c_str());
    callEntry(module, TVRX_UNLOAD, module);
    dropRecord(module);
    return true;
}

}  // namespace

std::vector<ModuleRecord*> modules()
{
    std::vector<ModuleRecord*> list;
    for (const auto& record : records())
        list.push_back(record.get());
    return list;
}

ModuleRecord* moduleByName(const std::string& nameOrPath)
{
    std::string wanted = normalisePath(nameOrPath);
    for (const auto& record : records())
        if (equalNoCase(record->fileName, wanted) || record->path == wanted ||
            (hasFolder(wanted) && realPath(record->path) == realPath(wanted)))
            return record.get();
    return nullptr;
}

ModuleRecord* moduleByHandle(const void* handle)
{
    for (const auto& record : records())
        if (record.get() == handle)
            return record.get();
    return nullptr;
}

void pushModule(ModuleRecord* module) { callStack.push_back(module); }

void popModule()
{
    if (!callStack.empty())
        callStack.pop_back();
}

ModuleRecord* callingModule() { return callStack.empty() ? nullptr : callStack.back(); }

const char* callingModuleName()
{
    ModuleRecord* module = callingModule();
    return module ? module->fileName.c_str() : nullptr;
}

int callEntry(ModuleRecord* module, int message, void* packet)
{
    pushModule(module);
    int answer;
    try {
        answer = module->entry(message, packet);
    } catch (...) {
        transcriptf("; error: an exception left %s (message %d)\n", module->fileName.c_str(), message);
        answer = TVRX_RET_ERROR;
    }
    popModule();
    return answer;
}

void unloadAllModules()
{
    while (!records().empty()) {
        ModuleRecord* last = records().back().get();
        if (last->state != ModuleRecord::Running) {
            dropRecord(last);
            continue;
        }
        unload(last, nullptr);
    }
}

}  // namespace tvplat

using namespace tvplat;

bool tvrxLoadModule(const char* path, bool printIt, bool)
{
    std::string error;
    if (!path || !*path)
        return false;
    bool loaded = loadAt(path, &error);
    if (!loaded && printIt)
        transcriptf("; error: %s\n", error.c_str());
    return loaded;
}

bool tvrxUnloadModule(const char* path, bool)
{
    ModuleRecord* module = path ? moduleByName(path) : nullptr;
    if (!module || !module->unlocked)
        return false;
    return unload(module, nullptr);
}

int tvrxRegisterAppMDIAware(void* appId)
{
    ModuleRecord* module = moduleByHandle(appId);
    if (!module)
        return TV_ERROR;
    module->mdiAware = true;
    return TV_NORMAL;
}

bool tvrxUnlockApplication(void* appId)
{
    ModuleRecord* module = moduleByHandle(appId);
    if (!module)
        return false;
    module->unlocked = true;
    return true;
}

bool tvhost::loadModule(const std::string& path, std::string* error)
{
    std::string why;
    bool loaded = loadAt(path, &why);
    if (error)
        *error = why;
    return loaded;
}

bool tvhost::unloadModule(const std::string& nameOrPath, std::string* error)
{
    ModuleRecord* module = moduleByName(nameOrPath);
    if (!module) {
        if (error)
            *error = "no module " + nameOrPath + " is loaded";
        return false;
    }
    if (!module->unlocked) {
        if (error)
            *error = module->fileName + " is locked and stays loaded";
        return false;
    }
    return unload(module, error);
}

std::vector<std::string> tvhost::loadedModules()
{
    std::vector<std::string> names;
    for (ModuleRecord* module : tvplat::modules())
        if (module->state == ModuleRecord::Running)
            names.push_back(module->fileName);
    return names;
}

void* tvhost::moduleSymbol(const std::string& moduleName, const char* symbol)
{
    for (ModuleRecord* module : tvplat::modules()) {
        if (module->state != ModuleRecord::Running)
            continue;
        if (!moduleName.empty() && !equalNoCase(module->fileName, moduleName))
            continue;
        if (void* address = ::dlsym(module->handle, symbol))
            return address;
    }
    return nullptr;
}

void tvhost::enterModule(const std::string& moduleName) { pushModule(moduleByName(moduleName)); }

void tvhost::leaveModule() { popModule(); }

void tvhost::hideHostSymbol(const std::string& name, bool hide)
{
    if (hide)
        config().hiddenSymbols.insert(name);
    else
        config().hiddenSymbols.erase(name);
}
