// Small text, path and value helpers the host's parts share, and the
// utility calls on characters and points.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/hostcore.h"
#include "core/rbkind.h"
#include "tv/tvut.h"

namespace tvplat {

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(tvutToUpper(static_cast<unsigned char>(c)));
    return out;
}

std::string normalisePath(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string runningProgramPath()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    buffer[n] = '\0';
    return buffer;
}

bool hasFolder(const std::string& path) { return path.find('/') != std::string::npos; }

bool isFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string describeValue(const tvResbuf* item)
{
    if (!item)
        return "nil";
    char buffer[128];
    switch (rbKind(item->code)) {
    case RbKind::Text: return std::string("\"") + (item->value.text ? item->value.text : "") + "\"";
    case RbKind::Real: std::snprintf(buffer, sizeof buffer, "%g", item->value.real); return buffer;
    case RbKind::Point:
        if (item->code == TVT_POINT2D)
            std::snprintf(buffer, sizeof buffer, "(%g %g)", item->value.point[0], item->value.point[1]);
        else
            std::snprintf(
                buffer, sizeof buffer, "(%g %g %g)", item->value.point[0], item->value.point[1], item->value.point[2]);
        return buffer;
    case RbKind::Short: return std::to_string(item->value.i16);
    case RbKind::Long: return std::to_string(item->value.i64);
    case RbKind::Name:
        std::snprintf(buffer,
                      sizeof buffer,
                      "<%x %x>",
                      static_cast<unsigned>(item->value.name.w[0]),
                      static_cast<unsigned>(item->value.name.w[1]));
        return buffer;
    case RbKind::Binary: return "<" + std::to_string(item->value.binary.length) + " bytes>";
    case RbKind::None: break;
    }
    switch (item->code) {
    case TVT_NIL: return "nil";
    case TVT_T: return "T";
    case TVT_LB: return "(";
    case TVT_LE: return ")";
    case TVT_DOTE: return ".";
    default: return "<" + std::to_string(item->code) + ">";
    }
}

}  // namespace tvplat

int tvutToUpper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

double tvutDistance(const double* p, const double* q)
{
    double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int tvutMemoryStatus(uint64_t* availablePhysical, uint64_t* availablePageFile)
{
    // MemAvailable and SwapFree of the kernel's memory report, in bytes.
    uint64_t physical = 0, swap = 0;
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    std::string unit;
    while (in >> key >> kilobytes) {
        std::getline(in, unit);
        if (key == "MemAvailable:")
            physical = kilobytes * 1024;
        else if (key == "SwapFree:")
            swap = kilobytes * 1024;
    }
    if (availablePhysical)
        *availablePhysical = physical;
    if (availablePageFile)
        *availablePageFile = swap;
    return physical ? TV_NORMAL : TV_ERROR;
}
