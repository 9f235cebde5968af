// The map search. The found path stays in one module buffer until the next
// search, as every caller copies it or uses it at once. Paths are joined
// with the host's folder separator "/"; a folder of the setting or the
// list file that already ends in one (or in "\", the form older settings
// carry) takes the name directly.
#include "pipeline/mapsearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/msgprint.h"
#include "shell/sysvars.h"
#include "tv/tvcore.h"
#include "tv/tved.h"

namespace {

char foundPath[mapPathSize];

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

// The working folder, whatever its length; empty when it cannot be had.
std::string workingFolder()
{
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// A name that exists as given: relative ones are joined to the working
// folder (which the search takes at most 128 characters of).
bool asGiven(const char* name, char* out)
{
    if (!fileExists(name))
        return false;
    if (!isRelativePath(name))
        return store(name, out);
    std::string cwd = workingFolder();
    return !cwd.empty() && store(cwd + '/' + name, out);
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
    std::ifstream list(listPath, std::ios::binary);
    if (!list)
        return false;
    std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    for (const std::string& folder : mapListFolders(text))
        if (tryFolder(folder, name, out))
            return true;
    return false;
}

}  // namespace

std::vector<std::string> mapListFolders(std::string_view text)
{
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        line = line.substr(0, line.find('\0'));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        if (!line.empty() && line.front() != '#')
            folders.emplace_back(line);
    }
    return folders;
}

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
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (searchMapPath(lower.c_str(), setting, foundPath))
        return foundPath;
    msgPrint(56, 30, name);
    return nullptr;
}
