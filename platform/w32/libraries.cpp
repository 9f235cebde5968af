// Libraries loaded by name and the drive table. A library "name.dll" is the
// shared object "libname.so" in the program's folder, opened once and kept
// until the host ends; a name a test hides does not load. Drive letters
// answer from a fixed table: C: a fixed disk at the run's root, R: a CD-ROM,
// any other letter no drive.
#include <dlfcn.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "tv/tvhost.h"
#include "w32/w32.h"
#include "w32/windows.h"

namespace {

std::map<std::string, std::unique_ptr<TvW32Module>> libraries;
std::set<std::string> hidden;

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "tvgs.dll" -> "<program folder>/libtvgs.so"
std::string sharedObjectOf(const std::string& name)
{
    std::string base = name;
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    if (base.size() > 4 && lower(base.substr(base.size() - 4)) == ".dll")
        base = base.substr(0, base.size() - 4);
    return tvplat::config().programFolder + "lib" + lower(base) + ".so";
}

}  // namespace

namespace tvplat {

void* libraryOf(const TvW32Module* module)
{
    // Module handles of other kinds are records of their own: only a
    // handle this file made is read as a library.
    for (const auto& [name, library] : libraries)
        if (library.get() == module)
            return library->library;
    return nullptr;
}

void librariesReset() { hidden.clear(); }

}  // namespace tvplat

HMODULE LoadLibraryExA(const char* name, HANDLE, DWORD)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    std::string key = lower(name);
    if (hidden.count(key) != 0)
        return nullptr;
    auto found = libraries.find(key);
    if (found != libraries.end())
        return found->second.get();
    void* handle = ::dlopen(sharedObjectOf(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    auto module = std::make_unique<TvW32Module>(TvW32Module{0, handle});
    HMODULE answer = module.get();
    libraries.emplace(key, std::move(module));
    return answer;
}

UINT GetDriveTypeA(const char* root)
{
    if (root == nullptr || root[0] == '\0' || root[1] != ':')
        return DRIVE_FIXED;
    switch (std::toupper(static_cast<unsigned char>(root[0]))) {
    case 'C': return DRIVE_FIXED;
    case 'R': return DRIVE_CDROM;
    default: return DRIVE_NO_ROOT_DIR;
    }
}

void tvhost::hideLibrary(const std::string& name, bool hide)
{
    if (hide)
        hidden.insert(lower(name));
    else
        hidden.erase(lower(name));
}
