// The message catalogue compiler's source reader on any text: it reads
// or refuses with the line; what it reads compiles, and compiles to the
// same bytes each time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/xmxc/xmxsource.h"
#include "tools/xmxc/xmxwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    XmxSource source;
    std::string error;
    if (!parseXmxSource(text, source, error)) {
        if (error.rfind("line ", 0) != 0)
            std::abort();  // a refusal names its line
        return 0;
    }
    XmxOptions options;
    std::vector<std::uint8_t> first, second;
    std::string why;
    bool made = writeXmx(source, options, first, why);
    if (made != writeXmx(source, options, second, why) || first != second)
        std::abort();
    return 0;
}
