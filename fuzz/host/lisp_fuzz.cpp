// The host language's reader on any text: it reads, says the text is
// still open, or refuses with a reason. What it reads prints as text that
// reads back to the same print; the open-expression tracker of the
// command line takes the same text line by line without harm.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lisp/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    tvlisp::ReadResult read = tvlisp::read(text);
    if (read.status == tvlisp::ReadResult::Bad && read.error.empty())
        std::abort();  // a refusal always says why
    if (read.status == tvlisp::ReadResult::Done) {
        for (const tvlisp::Value& value : read.values) {
            std::string printed = tvlisp::print(value);
            tvlisp::ReadResult again = tvlisp::read(printed);
            if (again.status == tvlisp::ReadResult::Done &&
                (again.values.size() != 1 || tvlisp::print(again.values[0]) != printed))
                std::abort();  // a value reads back as another
        }
    }
    tvlisp::OpenExpression open;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        open.add(std::string_view(text).substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    (void)open.open();
    return 0;
}
