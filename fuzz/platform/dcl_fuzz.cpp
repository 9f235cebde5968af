// The dialog-file reader on any bytes: it refuses with a line or reads,
// and what it reads it can check against the files it names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dcl/dcl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    tvplat::dcl::File file;
    tvplat::dcl::Error error;
    if (!tvplat::dcl::parse(text, "fuzz.dcl", &file, &error)) {
        if (error.message.empty() || error.line < 1)
            std::abort();
        return 0;
    }
    tvplat::dcl::check(file, {}, &error);
    return 0;
}
