// Settings files in the profile format of the module's original platform:
// "[section]" lines, then "key=value" lines. Read whole on each call; a
// file larger than a settings file can be is not read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "w32/windows.h"

namespace {

constexpr std::streamoff largestFile = 1 << 20;

std::string trim(const std::string& text)
{
    size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

std::string profilePath(const char* fileName)
{
    std::string name = tvplat::normalisePath(fileName);
    if (tvplat::hasFolder(name))
        return name;
    return tvplat::joinPath(tvplat::config().profileFolder, name);
}

// The value of section and key; false when the file, section or key is
// missing.
bool profileValue(const char* section, const char* key, const char* fileName, std::string* value)
{
    if (!section || !key || !fileName || !*fileName)
        return false;
    std::ifstream in(profilePath(fileName), std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size > largestFile)
        return false;
    in.seekg(0);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string text = trim(line);
        if (text.empty() || text[0] == ';')
            continue;
        if (text[0] == '[') {
            size_t close = text.find(']');
            inSection = close != std::string::npos && tvplat::equalNoCase(trim(text.substr(1, close - 1)), section);
            continue;
        }
        size_t equals = text.find('=');
        if (!inSection || equals == std::string::npos)
            continue;
        if (tvplat::equalNoCase(trim(text.substr(0, equals)), key)) {
            *value = trim(text.substr(equals + 1));
            return true;
        }
    }
    return false;
}

}  // namespace

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName)
{
    std::string value;
    if (!profileValue(section, key, fileName, &value))
        return static_cast<UINT>(defaultValue);
    if (!value.empty() && value[0] == '-')
        return 0;
    size_t i = value[0] == '+' ? 1 : 0;
    uint64_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + static_cast<uint64_t>(value[i] - '0');
        if (number > UINT32_MAX)
            return UINT32_MAX;
    }
    return static_cast<UINT>(number);
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* result, DWORD size,
                               const char* fileName)
{
    if (!result || size == 0)
        return 0;
    std::string value;
    if (!profileValue(section, key, fileName, &value))
        value = defaultValue ? defaultValue : "";
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(result, value.data(), n);
    result[n] = '\0';
    return static_cast<DWORD>(n);
}
