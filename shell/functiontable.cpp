#include "shell/functiontable.h"

#include <cctype>
#include <cstring>

#include "shell/msgcatalog.h"

const FunctionTableEntry functionTable[] = {
    {"c:replay", 33, 104},  {"c:render", 34, 1004},      {"c:saveimg", 38, 113},  {"c:light", 40, 121},
    {"c:scene", 41, 123},   {"c:rpref", 42, 124},        {"c:stats", 43, 125},    {"c:finish", 45, 127},
    {"c:rendscr", 49, 131}, {"c:rmat", 58, 136},         {"c:kltin", 59, 137},    {"c:kltout", 60, 138},
    {"c:matlib", 56, 139},  {"c:showmat", 64, 143},      {"c:rfileopt", 66, 144}, {"c:setuv", 57, 135},
    {"c:fog", 73, 147},     {"c:background", 76, 149},   {"c:lsnew", 79, 150},    {"c:lsedit", 80, 151},
    {"c:lslib", 81, 152},   {"c:renderupdate", 84, 153},
};

int functionTableCount() { return static_cast<int>(sizeof functionTable / sizeof functionTable[0]); }

void normaliseCommandName(char* name)
{
    name[nameBufferSize - 1] = '\0';
    std::size_t skip = 0;
    if ((name[0] == 'c' || name[0] == 'C') && name[1] == ':')
        skip = 2;
    std::size_t cut = skip != 0 ? 26 : 30;
    std::size_t n = std::strlen(name + skip);
    std::memmove(name, name + skip, n + 1);
    for (std::size_t i = 0; name[i] != '\0'; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    if (std::strlen(name) > cut)
        name[cut] = '\0';
}

namespace {
void copyName(char* out, const char* in)
{
    std::size_t n = in != nullptr ? std::strlen(in) : 0;
    if (n > nameBufferSize - 1)
        n = nameBufferSize - 1;
    if (n > 0)
        std::memcpy(out, in, n);
    out[n] = '\0';
}
}  // namespace

void functionNamesAt(int i, char* global, char* local)
{
    copyName(global, functionTable[i].globalName);
    normaliseCommandName(global);
    copyName(local, msgGet(83, functionTable[i].localNameMessage));
    normaliseCommandName(local);
}
