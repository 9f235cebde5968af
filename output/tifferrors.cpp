// The TIFF library's error file: each line is appended to "x.err" beside
// a file "x.tif" (with the file's name at the front), or to "tiff.err" in
// the current folder otherwise. Errors, not warnings, also go to the
// command line, cut to one line's worth.
#include <cstdio>
#include <cstring>

#include "output/tiffprivate.h"
#include "tv/tvut.h"

namespace tiff {

namespace {
constexpr std::size_t commandLineCut = 132;
}

std::string tiffErrorFileName(const char* module, bool* named)
{
    *named = false;
    if (module == nullptr || *module == '\0')
        return "tiff.err";
    const char* dot = std::strchr(module, '.');
    if (dot == nullptr || std::strncmp(dot, ".tif", 4) != 0)
        return "tiff.err";
    *named = true;
    return std::string(module, static_cast<std::size_t>(dot - module)) + ".err";
}

void tiffReport(const char* module, bool warning, const std::string& text)
{
    bool named = false;
    std::string path = tiffErrorFileName(module, &named);
    std::string line;
    if (named)
        line = std::string(module) + ": ";
    if (warning)
        line += "Warning, ";
    line += text + ".\n";
    // The error file is a log: a line that cannot be added is lost, and
    // the failure itself is still told to the caller.
    if (std::FILE* f = std::fopen(path.c_str(), "a+")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
    if (!warning) {
        std::string shown = text + ".\n";
        if (shown.size() > commandLineCut)
            shown.resize(commandLineCut);
        tvutPrintf("%s", shown.c_str());
    }
}

}  // namespace tiff
