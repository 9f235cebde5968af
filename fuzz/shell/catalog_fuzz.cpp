// Fuzz target of the message catalogue reader: any file either opens or
// gives a catalogue error, and every lookup then either answers a text that
// ends inside its buffer or gives a catalogue error.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/scratch.h"
#include "shell/msgcatalog.h"

namespace {

struct Refused {};

void refuse(const char*) { throw Refused{}; }

void lookUpEverything()
{
    volatile std::size_t total = 0;
    for (int set = 0; set < 8; ++set)
        for (int number = -1; number < 24; ++number) {
            try {
                int length = 0;
                if (const char* text = msgGet(set, number, &length))
                    total = total + std::strlen(text);
            } catch (const Refused&) {}
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzScratchFolder() + "/render.xmx";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    bool open = false;
    try {
        open = xmfOpenCatalog(path.c_str(), refuse) == 0;
    } catch (const Refused&) {}
    if (open) {
        lookUpEverything();
        msgCacheIdle();
        msgCatalogClose();
    }
    std::remove(path.c_str());
    return 0;
}
