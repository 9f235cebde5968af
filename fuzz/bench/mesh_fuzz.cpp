// kitscene's mesh file reader on any bytes: it reads triangles or refuses,
// naming the file (and the line where there is one).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/kitscene/kitscene_lib.h"
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzScratchFolder() + "/mesh.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::vector<kitscene::Triangle> triangles;
    std::string error;
    if (!kitscene::readMesh(path, &triangles, &error)) {
        if (error.find(path) == std::string::npos)
            std::abort();  // a refusal names the file
        return 0;
    }
    return 0;
}
