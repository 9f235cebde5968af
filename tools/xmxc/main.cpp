// xmxc: compiles a message source into the module's message catalogue.
//
//   xmxc [options] -o OUT.xmx SOURCE
//     --per-block K       messages per record block (default 8)
//     --budget BYTES      cache budget of the reader (default: none)
//     --records KIND      plain, scrambled or wide for messages that name none
//     --prefix BYTES      bytes written before the catalogue block
//     --name NAME         module name kept in the header
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/filewrite.h"
#include "tools/xmxc/xmxsource.h"
#include "tools/xmxc/xmxwriter.h"

namespace {

// Turns the command line into options and two paths, reads the source whole, parses it, builds the
// catalogue in memory and writes it out. Each stage runs only if the one before succeeded, so a
// faulty source never touches the output path. The exit code is 2 for a wrong command line, 1 for
// a failure in reading, parsing, building or writing, and 0 otherwise.
int usage()
{
    std::fprintf(stderr,
                 "usage: xmxc [--per-block K] [--budget BYTES] [--records plain|scrambled|wide] "
                 "[--prefix BYTES] [--name NAME] -o OUT SOURCE\n");
    return 2;
}

// The whole text has to be one decimal number: "8x" stops at the x and is refused, and so is an
// empty text. strtoll clamps an overflowing value to the limits of long long, which lie outside
// the ranges passed here. out is set only on success.
bool number(const char* text, long long low, long long high, long long& out)
{
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    XmxOptions options;
    std::string outPath, sourcePath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that comes last has no value, matches no branch below and ends in usage().
        bool hasValue = i + 1 < argc;
        long long v = 0;
        if (a == "-o" && hasValue) {
            outPath = argv[++i];
        } else if (a == "--per-block" && hasValue) {
            if (!number(argv[++i], 1, 32767, v))
                return usage();
            options.perBlock = static_cast<int>(v);
        } else if (a == "--budget" && hasValue) {
            // -1 is let through because the writer takes a negative budget as none.
            if (!number(argv[++i], -1, 0x7FFFFFFF, v))
                return usage();
            options.budget = v;
        } else if (a == "--prefix" && hasValue) {
            if (!number(argv[++i], 0, 1 << 20, v))
                return usage();
            options.prefix = static_cast<std::size_t>(v);
        } else if (a == "--records" && hasValue) {
            std::string kind = argv[++i];
            if (kind == "plain")
                options.records = XmxRecordKind::Plain;
            else if (kind == "scrambled")
                options.records = XmxRecordKind::Scrambled;
            else if (kind == "wide")
                options.records = XmxRecordKind::Wide;
            else
                return usage();
        } else if (a == "--name" && hasValue) {
            options.name = argv[++i];
        } else if (!a.empty() && a[0] != '-' && sourcePath.empty()) {
            // A second path finds sourcePath filled and ends in usage().
            sourcePath = a;
        } else {
            return usage();
        }
    }
    if (outPath.empty() || sourcePath.empty())
        return usage();

    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "xmxc: cannot read %s\n", sourcePath.c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    XmxSource source;
    std::string error;
    if (!parseXmxSource(text, source, error)) {
        std::fprintf(stderr, "%s:%s\n", sourcePath.c_str(), error.c_str() + 5);
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    if (!writeXmx(source, options, bytes, error)) {
        std::fprintf(stderr, "xmxc: %s\n", error.c_str());
        return 1;
    }
    std::string why;
    // The view carries its size, so zero bytes in the catalogue do not end it early.
    if (!writeFileWhole(outPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why)) {
        std::fprintf(stderr, "xmxc: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
