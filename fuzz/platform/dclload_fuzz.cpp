// Dialog files from outside with their includes and the host's base
// definitions: the input is up to four files apart by lines "@@@@", named
// main.dcl, f1.dcl, f2.dcl, f3.dcl, so that they can include each other.
// main.dcl is loaded as a module loads its dialog file, and every dialog
// it defines is made and started, which resolves its prototypes through
// the files it draws on.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dcl/dcl.h"
#include "fuzz/scratch.h"
#include "tv/kex.h"
#include "tv/tvhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        tvhost::setTranscriptSink([](std::string_view) {});
        tvhost::Options options;
        options.profileFolder = fuzzScratchFolder() + "/profile";
        options.programFolder = TAVREL_BIN_DIR;  // base.dcl
        return tvhost::start(options, nullptr) && tvhost::newDocument("", nullptr) != 0;
    }();
    if (!started)
        std::abort();
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> files;
    for (size_t at = 0; files.size() < 4;) {
        size_t apart = input.find("\n@@@@\n", at);
        files.push_back(input.substr(at, apart == std::string::npos ? std::string::npos : apart - at));
        if (apart == std::string::npos)
            break;
        at = apart + 6;
    }
    const char* names[] = {"main.dcl", "f1.dcl", "f2.dcl", "f3.dcl"};
    std::string folder = fuzzScratchFolder() + "/dialogs/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (size_t k = 0; k < files.size(); ++k)
        std::ofstream(folder + names[k], std::ios::binary) << files[k];
    int handle = 0;
    if (kex_load_dialog((folder + "main.dcl").c_str(), &handle) == TV_NORMAL) {
        tvplat::dcl::File parsed;
        tvplat::dcl::Error error;
        if (!tvplat::dcl::parse(files[0], "main.dcl", &parsed, &error))
            std::abort();  // the loader read what the reader refuses
        for (const auto& definition : parsed.definitions) {
            kex_hdlg dialog = nullptr;
            if (kex_new_dialog(definition.name.c_str(), handle, nullptr, &dialog) == TV_NORMAL) {
                int status = 0;
                kex_start_dialog(dialog, &status);
            }
        }
        kex_unload_dialog(handle);
    }
    tvhost::endLine();  // the dialogs started without steps
    return 0;
}
