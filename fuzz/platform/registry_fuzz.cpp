// The registry file reader on any bytes: it reads what it can and warns
// about the rest. What it read, written and read again, writes the same
// file: nothing read is lost on the way through.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/scratch.h"
#include "tv/tved.h"
#include "tv/tvhost.h"

namespace {

std::string profile() { return fuzzScratchFolder() + "/profile"; }

std::string fileText()
{
    std::ifstream in(profile() + "/registry.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of the host that changes one setting, so that the registry is
// written at its end; the file it leaves.
std::string runOnce(const char* mark)
{
    tvhost::Options options;
    options.profileFolder = profile();
    if (!tvhost::start(options, nullptr))
        std::abort();
    tvedSetEnv("FuzzMark", mark);
    tvhost::stop();
    return fileText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        tvhost::setTranscriptSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::filesystem::remove_all(profile());
    std::filesystem::create_directories(profile());
    std::ofstream(profile() + "/registry.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string first = runOnce("1");
    runOnce("2");
    std::string again = runOnce("1");
    if (again != first)
        std::abort();  // the registry read back is not what was written
    return 0;
}
