// The host's start and end, its folders, file search, environment
// settings, alerts and demand-load registration.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "facet/facet.h"
#include "gs/graphics.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvrx.h"
#include "w32/w32.h"
#include "w32/windows.h"

namespace tvplat {
void unloadAllModules();
void closeAllDocuments();
void destroyAllDocuments();
void documentsStart();
void inputReset();
void dialogRuntimeReset();
}  // namespace tvplat

namespace {

using namespace tvplat;

bool started = false;
std::vector<std::string> alertList;

const char productKey[] = "Software\\Corvane\\Tavrel\\R1";
const char environmentKey[] = "Software\\Corvane\\Tavrel\\R1\\Environment";

bool makeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (!isFolder(partial) && ::mkdir(partial.c_str(), 0777) != 0 && !isFolder(partial))
                return false;
        }
    }
    return true;
}

std::string absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return path;
    return joinPath(buffer, path);
}

bool copyOut(const std::string& text, char* out, size_t size)
{
    if (!out || size == 0 || text.size() + 1 > size)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

namespace tvplat {

HostConfig& config()
{
    static HostConfig* instance = new HostConfig;
    return *instance;
}

}  // namespace tvplat

bool tvhost::start(const Options& options, std::string* error)
{
    if (started)
        stop();
    HostConfig& c = config();
    c.programFolder =
        options.programFolder.empty() ? folderOf(runningProgramPath()) : absolute(normalisePath(options.programFolder));
    if (!c.programFolder.empty() && c.programFolder.back() != '/')
        c.programFolder += '/';
    c.profileFolder =
        absolute(normalisePath(options.profileFolder.empty() ? defaultProfileFolder() : options.profileFolder));
    if (!c.profileFolder.empty() && c.profileFolder.back() != '/')
        c.profileFolder += '/';
    c.searchPath.clear();
    for (const std::string& folder : options.searchPath)
        if (!folder.empty())
            c.searchPath.push_back(absolute(normalisePath(folder)));
    if (!makeFolders(c.profileFolder.substr(0, c.profileFolder.size() - 1))) {
        if (error)
            *error = "can't make the profile folder " + c.profileFolder;
        return false;
    }
    varsReset();
    documentsStart();
    selectionReset();
    inputReset();
    dialogRuntimeReset();
    dialogsReset();
    calloutReset();
    graphicsReset();
    librariesReset();
    alertList.clear();
    registryLoad(c.profileFolder + "registry.txt");
    // The temporary folder lives in the profile unless a setting says
    // otherwise.
    char temp[PATH_MAX];
    if (tvedGetEnv("TempDirectory", temp, sizeof temp) != TV_NORMAL) {
        std::string folder = c.profileFolder + "temp";
        makeFolders(folder);
        tvedSetEnv("TempDirectory", folder.c_str());
    }
    // The host's own look-ups leave no error behind.
    setErrno(0);
    started = true;
    return true;
}

bool tvhost::stop()
{
    if (!started)
        return true;
    cancelOpenCommand();
    closeAllDocuments();
    unloadAllModules();
    destroyAllDocuments();
    std::string why;
    bool saved = registrySave(&why);
    if (!saved)
        transcriptf("; error: the registry's changes are lost: %s\n", why.c_str());
    started = false;
    return saved;
}

bool tvhost::running() { return started; }

std::string tvhost::defaultProfileFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? joinPath(home, ".tavrel") : std::string(".tavrel");
}

std::string tvhost::programFolder() { return config().programFolder; }

std::string tvhost::profileFolder() { return config().profileFolder; }

const std::vector<std::string>& tvhost::alerts() { return alertList; }

namespace {

// A file of the folder by name, without regard to case as the module's
// original platform finds files: the name as it stands, else the first
// (in the order of names) whose name differs only in case; "" for none.
std::string fileInFolder(const std::string& folder, const std::string& name)
{
    std::string exact = folder.empty() ? name : joinPath(folder, name);
    if (isFile(exact))
        return exact;
    std::error_code error;
    std::string best;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        std::string entryName = entry.path().filename().string();
        if (equalNoCase(entryName, name) && isFile(entry.path().string()) && (best.empty() || entryName < best))
            best = entryName;
    }
    return best.empty() ? std::string() : (folder.empty() ? best : joinPath(folder, best));
}

}  // namespace

int tvedFindFile(const char* name, char* path, size_t size)
{
    if (!name || !*name || !path || size == 0) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    std::string wanted = normalisePath(name);
    std::string found;
    if (hasFolder(wanted)) {
        std::string folder = folderOf(wanted);
        found = fileInFolder(folder.substr(0, folder.size() - 1), fileNameOf(wanted));
    } else {
        std::vector<std::string> folders;
        folders.push_back(config().programFolder);
        if (Document* document = currentDoc())
            if (!document->path().empty())
                folders.push_back(folderOf(absolute(document->path())));
        for (const std::string& folder : config().searchPath)
            folders.push_back(folder);
        folders.push_back(config().profileFolder);
        for (const std::string& folder : folders) {
            if (folder.empty())
                continue;
            found = fileInFolder(folder, wanted);
            if (!found.empty())
                break;
        }
    }
    if (found.empty()) {
        setErrno(TV_ERRNO_NOT_FOUND);
        return TV_ERROR;
    }
    if (!copyOut(found, path, size)) {
        setErrno(TV_ERRNO_OUT_OF_RANGE);
        return TV_ERROR;
    }
    return TV_NORMAL;
}

int tvedGetEnv(const char* name, char* value, size_t size)
{
    if (!name || !*name || !value || size == 0) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, environmentKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        setErrno(TV_ERRNO_NOT_FOUND);
        return TV_ERROR;
    }
    DWORD type = 0, length = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &length);
    std::vector<BYTE> data(length + 1, 0);
    if (status == ERROR_SUCCESS && type == REG_SZ)
        status = RegQueryValueExA(key, name, nullptr, &type, data.data(), &length);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        setErrno(TV_ERRNO_NOT_FOUND);
        return TV_ERROR;
    }
    std::string text(reinterpret_cast<const char*>(data.data()));
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(value, text.data(), n);
    value[n] = '\0';
    return TV_NORMAL;
}

int tvedSetEnv(const char* name, const char* value)
{
    if (!name || !*name || !value) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER,
                        environmentKey,
                        0,
                        nullptr,
                        REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS,
                        nullptr,
                        &key,
                        nullptr) != ERROR_SUCCESS)
        return TV_ERROR;
    LONG status = RegSetValueExA(
        key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? TV_NORMAL : TV_ERROR;
}

int tvedAlert(const char* text)
{
    alertList.push_back(text ? text : "");
    transcriptf("** Alert: %s\n", text ? text : "");
    return TV_NORMAL;
}

const char* tvedGetAppName() { return callingModuleName(); }

const char* tvrxProductKey() { return productKey; }

bool tvrxRegisterApp(int loadReasons, const char* appKey, const char* regPath, int commandsFlag, bool currentUser)
{
    if (!appKey || !*appKey || !regPath)
        return false;
    std::string applications = std::string(productKey) + "\\Applications\\" + appKey;
    HKEY root = currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY key = nullptr;
    if (RegCreateKeyExA(
            root, applications.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    DWORD reasons = static_cast<DWORD>(loadReasons);
    BYTE reasonBytes[4] = {static_cast<BYTE>(reasons),
                           static_cast<BYTE>(reasons >> 8),
                           static_cast<BYTE>(reasons >> 16),
                           static_cast<BYTE>(reasons >> 24)};
    std::string path =
        std::string(currentUser ? "\\HKEY_CURRENT_USER\\" : "\\HKEY_LOCAL_MACHINE\\") + regPath + "\\" + appKey;
    DWORD flag = static_cast<DWORD>(commandsFlag);
    BYTE flagBytes[4] = {static_cast<BYTE>(flag),
                         static_cast<BYTE>(flag >> 8),
                         static_cast<BYTE>(flag >> 16),
                         static_cast<BYTE>(flag >> 24)};
    bool ok = RegSetValueExA(key, "LOADCTRLS", 0, REG_DWORD, reasonBytes, 4) == ERROR_SUCCESS &&
              RegSetValueExA(key,
                             "REGPATH",
                             0,
                             REG_SZ,
                             reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS &&
              RegSetValueExA(key, "COMMANDS", 0, REG_DWORD, flagBytes, 4) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void tvhost::blockModule(const std::string& fileName, bool block)
{
    std::string name = upper(fileNameOf(normalisePath(fileName)));
    if (block)
        config().blockedModules.insert(name);
    else
        config().blockedModules.erase(name);
}
