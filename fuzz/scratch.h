// A folder of the running fuzz target's own for the files it must write,
// made under $TMPDIR (or the system's temporary folder) on first use and
// removed with everything in it when the target ends, so that targets
// running side by side never share a path and leave nothing behind.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline const std::string& fuzzScratchFolder()
{
    // Never destroyed: the removal at exit still reads it.
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-fuzz-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr)
            std::abort();
        auto* made = new std::string(name.data());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return made;
    }();
    return *folder;
}
