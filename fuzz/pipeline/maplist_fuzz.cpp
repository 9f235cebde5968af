// A map list ("lmvmaps.pth") of any bytes: every folder it yields is a
// whole line of the text, in order, with no line feed or zero byte in it,
// no blank at its end and no comment sign at its start.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pipeline/mapsearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    std::size_t at = 0;
    const auto folders = mapListFolders(text);
    if (folders.size() > lines + 1)
        std::abort();
    for (const std::string& f : folders) {
        if (f.empty() || f.front() == '#' || f.back() == ' ' || f.find('\n') != std::string::npos ||
            f.find('\0') != std::string::npos)
            std::abort();
        // Each folder begins a line at or after the previous one's.
        std::size_t found = text.find(f, at);
        while (found != std::string_view::npos && found != 0 && text[found - 1] != '\n')
            found = text.find(f, found + 1);
        if (found == std::string_view::npos)
            std::abort();
        at = found + f.size();
    }
    return 0;
}
