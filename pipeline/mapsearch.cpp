// The map search. The found path stays in one module buffer until the next
// search, as every caller copies it or uses it at once. Paths are joined
// with the host's folder separator "/"; a folder of the setting or the
// list file that already ends in one (or in "\", the form older settings
// carry) takes the name directly.
#include "pipeline/mapsearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/msgprint.h"
#include "shell/sysvars.h"
#include "tv/tvcore.h"
#include "tv/tved.h"

namespace {

char foundPath[mapPathSize];

// The longest setting, list line and lowered name the search works with;
// longer ones are cut, as the search's working copies are.
constexpr std::size_t settingCopySize = 1024;
constexpr std::size_t listLineSize = 128;
constexpr std::size_t lowerNameSize = 128;
constexpr std::size_t workingFolderSize = 129;

const char* const mapListFile = "lmvmaps.pth";

bool store(const std::string& path, char* out)
{
    if (path.size() >= mapPathSize)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

bool endsInSeparator(const std::string& folder)
{
    return !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
}

// The first existing candidate of folder and name goes to out.
bool tryFolder(const std::string& folder, const char* name, char* out)
{
    if (folder.empty())
        return false;
    std::string candidate = endsInSeparator(folder) ? folder + name : folder + '/' + name;
    return fileExists(candidate.c_str()) && store(candidate, out);
}

// A name that exists as given: relative ones are joined to the working
// folder (which the search takes at most 128 characters of).
bool asGiven(const char* name, char* out)
{
    if (!fileExists(name))
        return false;
    if (!isRelativePath(name))
        return store(name, out);
    char cwd[workingFolderSize];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return false;
    return store(std::string(cwd) + '/' + name, out);
}

std::string drawingFolder()
{
    tvResbuf value{};
    if (tvedGetVar("DRWPREFIX", &value) != TV_NORMAL || value.code != TVT_STR || value.value.text == nullptr)
        return std::string();
    std::string folder = value.value.text;
    tvrl_free(value.value.text);
    return folder;
}

bool searchListFile(const char* name, char* out)
{
    char listPath[mapPathSize];
    if (tvedFindFile(mapListFile, listPath, sizeof listPath) != TV_NORMAL)
        return false;
    std::FILE* list = std::fopen(listPath, "r");
    if (list == nullptr)
        return false;
    char line[listLineSize];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, list) != nullptr) {
        std::size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            line[--n] = '\0';
        if (n > 0 && line[n - 1] == '\r')
            line[--n] = '\0';
        while (n > 0 && line[n - 1] == ' ')
            line[--n] = '\0';
        if (line[0] == '#')
            continue;
        found = tryFolder(line, name, out);
    }
    std::fclose(list);
    return found;
}

}  // namespace

int fileExists(const char* path)
{
    struct stat st;
    return path != nullptr && ::stat(path, &st) == 0 ? 1 : 0;
}

int isRelativePath(const char* path)
{
    if (path == nullptr)
        return 0;
    if (path[0] == '\\' || path[0] == '/')
        return 0;
    return path[0] != '\0' && path[1] == ':' ? 0 : 1;
}

int searchMapPath(const char* name, const char* folders, char* out)
{
    if (asGiven(name, out))
        return 1;
    if (tryFolder(drawingFolder(), name, out))
        return 1;
    std::string list(folders != nullptr ? folders : "");
    if (list.size() >= settingCopySize)
        list.resize(settingCopySize - 1);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start && tryFolder(list.substr(start, end - start), name, out))
            return 1;
        start = end + 1;
    }
    return searchListFile(name, out) ? 1 : 0;
}

const char* mapFindFile(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    const char* setting = getHostEnv("LMVMAPS");
    if (setting == nullptr) {
        if (asGiven(name, foundPath))
            return foundPath;
        msgPrint(56, 30, name);
        return nullptr;
    }
    if (searchMapPath(name, setting, foundPath))
        return foundPath;
    char lower[lowerNameSize];
    std::size_t n = 0;
    for (; name[n] != '\0' && n + 1 < sizeof lower; ++n)
        lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n])));
    lower[n] = '\0';
    if (searchMapPath(lower, setting, foundPath))
        return foundPath;
    msgPrint(56, 30, name);
    return nullptr;
}
