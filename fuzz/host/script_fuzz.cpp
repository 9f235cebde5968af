// The script reader of the host program on any bytes: a script's lines
// gathered into expressions (an expression open at the end of a line
// takes the next lines) and command lines, as tvrl reads them, without
// running them. Every text it hands out either reads or is refused with a
// reason; an expression found still open goes on taking lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lisp/reader.h"
#include "session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string script(reinterpret_cast<const char*>(data), size);
    tvrl::ScriptLines lines;
    for (size_t at = 0; at < script.size();) {
        size_t end = script.find('\n', at);
        std::string line = script.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? script.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string text;
        if (!lines.take(line, &text))
            continue;
        if (!tvrl::isExpressionLine(text)) {
            (void)tvrl::splitWords(text);
            continue;
        }
        tvlisp::ReadResult read = tvlisp::read(text[0] == '!' ? text.substr(1) : text);
        if (read.status == tvlisp::ReadResult::Incomplete)
            lines.keepOpen(text);
        else if (read.status == tvlisp::ReadResult::Bad && read.error.empty())
            std::abort();
    }
    lines.clear();
    return 0;
}
