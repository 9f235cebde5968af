// Loading and unloading dialog files. Each loaded file is kept parsed and
// checked, with the files it includes, for the dialogs that are started
// from it.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "core/readers.h"
#include "dcl/dcl.h"
#include "tv/kex.h"
#include "tv/tved.h"

namespace tvplat {

namespace {

// A dialog file larger than this is not a dialog file.
constexpr size_t largestFile = 4 << 20;
constexpr size_t deepestInclude = 8;

struct Loaded {
    std::unique_ptr<dcl::File> file;
    std::vector<std::unique_ptr<dcl::File>> included;
};

std::map<int, Loaded> loaded;
std::unique_ptr<dcl::File> base;
int nextHandle = 1;

bool readText(const std::string& path, std::string* text, Refusal* refusal)
{
    return readFileText(path, largestFile, text, refusal);
}

void report(const std::string& path, const Refusal& refusal)
{
    transcriptf("; error: %s\n", refusalText("dialog file", path, refusal).c_str());
}

void report(const std::string& path, const dcl::Error& error)
{
    report(path, Refusal{ReadFailure::Form, error.line, error.message});
}

// Reads and parses one dialog file; the refusal is reported.
std::unique_ptr<dcl::File> parseFile(const std::string& path)
{
    std::string text;
    Refusal refusal;
    if (!readText(path, &text, &refusal)) {
        report(path, refusal);
        return nullptr;
    }
    auto file = std::make_unique<dcl::File>();
    dcl::Error error;
    if (!dcl::parse(text, path, file.get(), &error)) {
        report(path, error);
        return nullptr;
    }
    return file;
}

// The file an "@include" of a file names: beside the including file, else
// on the search path; "" when there is none.
std::string includedPath(const std::string& from, const std::string& name)
{
    std::string wanted = normalisePath(name);
    std::string found;
    if (!hasFolder(wanted) && isFile(joinPath(folderOf(from), wanted))) {
        found = joinPath(folderOf(from), wanted);
    } else {
        char buffer[4096];
        if (tvedFindFile(wanted.c_str(), buffer, sizeof buffer) == TV_NORMAL)
            found = buffer;
    }
    return found;
}

// A file by its real path, so that one file reached two ways is one file.
std::string identity(const std::string& path)
{
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

// One load of a dialog file with the files it includes. Each file is read
// once however often it is included (includes of includes can name one
// file along many paths, which read again each time would cost
// exponentially), and a file that includes itself is refused.
struct IncludeLoad {
    std::vector<std::unique_ptr<dcl::File>>* included;
    std::set<std::string> read;      // every file of this load, by identity
    std::vector<std::string> chain;  // the files being read, outermost first, by identity

    bool take(const std::string& path, std::unique_ptr<dcl::File>* out)
    {
        std::unique_ptr<dcl::File> file = parseFile(path);
        if (!file)
            return false;
        chain.push_back(identity(path));
        read.insert(chain.back());
        for (const std::string& name : file->includes) {
            std::string found = includedPath(path, name);
            if (found.empty()) {
                report(path, {ReadFailure::Reference, 0, "includes " + name + ", which can't be found"});
                return false;
            }
            std::string id = identity(found);
            if (std::find(chain.begin(), chain.end(), id) != chain.end()) {
                report(path, {ReadFailure::Reference, 0, "includes " + name + " within itself"});
                return false;
            }
            if (chain.size() > deepestInclude) {
                report(path,
                       {ReadFailure::Limit, 0, "includes files nested deeper than " + std::to_string(deepestInclude)});
                return false;
            }
            if (read.count(id))
                continue;
            std::unique_ptr<dcl::File> sub;
            if (!take(found, &sub))
                return false;
            included->push_back(std::move(sub));
        }
        chain.pop_back();
        *out = std::move(file);
        return true;
    }
};

// The host's base definitions, read once from the program's folder.
const dcl::File* baseDefinitions()
{
    if (base)
        return base.get();
    std::string path = joinPath(config().programFolder, "base.dcl");
    std::unique_ptr<dcl::File> file = parseFile(path);
    if (!file)
        return nullptr;
    dcl::Error error;
    if (!dcl::check(*file, {}, &error)) {
        report(path, error);
        return nullptr;
    }
    base = std::move(file);
    return base.get();
}

}  // namespace

void dialogsReset()
{
    loaded.clear();
    base.reset();
    nextHandle = 1;
}

// The parsed file of a handle and the files it draws on, for the dialog
// runtime.
const dcl::File* dialogFile(int handle, std::vector<const dcl::File*>* others)
{
    auto it = loaded.find(handle);
    if (it == loaded.end())
        return nullptr;
    if (others) {
        others->clear();
        if (base)
            others->push_back(base.get());
        for (const auto& f : it->second.included)
            others->push_back(f.get());
    }
    return it->second.file.get();
}

}  // namespace tvplat

using namespace tvplat;

int kex_load_dialog(const char* file, int* handle)
{
    if (!file || !*file || !handle) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    *handle = -1;
    char found[4096];
    if (tvedFindFile(file, found, sizeof found) != TV_NORMAL) {
        transcriptf("; error: can't find the dialog file %s\n", file);
        return TV_ERROR;
    }
    const dcl::File* baseFile = baseDefinitions();
    if (!baseFile)
        return TV_ERROR;
    Loaded entry;
    IncludeLoad load{&entry.included, {}, {}};
    if (!load.take(found, &entry.file))
        return TV_ERROR;
    std::vector<const dcl::File*> others{baseFile};
    for (const auto& f : entry.included)
        others.push_back(f.get());
    dcl::Error error;
    for (const auto& f : entry.included) {
        if (!dcl::check(*f, others, &error)) {
            report(f->path, error);
            return TV_ERROR;
        }
    }
    if (!dcl::check(*entry.file, others, &error)) {
        report(found, error);
        return TV_ERROR;
    }
    *handle = nextHandle++;
    loaded[*handle] = std::move(entry);
    return TV_NORMAL;
}

int kex_unload_dialog(int handle)
{
    if (loaded.erase(handle) == 0) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    return TV_NORMAL;
}
