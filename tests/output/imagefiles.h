// What the file-output tests share: test patterns, PNM files of them for
// the independent tools, and running those tools (Pillow through
// imagecheck.py, libtiff's tiffinfo and tiffcp, ImageMagick, Ghostscript).
// A tool that is missing fails the test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct ToolRun {
    int status;
    std::string output;  // standard output and standard error
};

inline ToolRun runTool(const std::string& command)
{
    ToolRun r{-1, {}};
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    r.status = ::pclose(p);
    return r;
}

inline std::string imageCheckScript()
{
    return std::string("/usr/bin/python3 ") + TAVREL_SOURCE_DIR "/tests/output/imagecheck.py";
}

inline std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// What Pillow sees in a file: its mode, size and pixel bytes.
struct PillowImage {
    std::string mode;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    std::string error;
};

// As the file holds them (command "pixels"), or every pixel as red,
// green, blue and alpha (command "rgba").
inline PillowImage pillowRead(const std::string& path, const char* command = "pixels")
{
    PillowImage im;
    std::string out = path + ".pixels";
    ToolRun r = runTool(imageCheckScript() + " " + command + " '" + path + "' '" + out + "'");
    if (r.status != 0) {
        im.error = r.output;
        return im;
    }
    std::vector<unsigned char> bytes = readBytes(out);
    std::remove(out.c_str());
    auto nl = std::find(bytes.begin(), bytes.end(), '\n');
    std::string head(bytes.begin(), nl);
    char mode[16] = {};
    if (std::sscanf(head.c_str(), "%15s %d %d", mode, &im.width, &im.height) != 3)
        im.error = "no head: " + head;
    im.mode = mode;
    if (nl != bytes.end())
        im.pixels.assign(nl + 1, bytes.end());
    return im;
}

// Grey pattern g(x, y), colour pattern (r, g, b)(x, y), bit pattern.
inline unsigned patternGrey(int x, int y) { return static_cast<unsigned>(x * 7 + y * 13) & 255; }
inline unsigned patternRed(int x, int y) { return patternGrey(x, y); }
inline unsigned patternGreen(int x, int y) { return static_cast<unsigned>(x * 3 + y * 5 + 40) & 255; }
inline unsigned patternBlue(int x, int y) { return static_cast<unsigned>((x ^ y) * 9) & 255; }
inline unsigned patternBit(int x, int y) { return (x + 2 * y) % 3 == 0 ? 1 : 0; }
inline unsigned pattern16(int x, int y) { return static_cast<unsigned>(x * 1733 + y * 977 + 11) & 0xFFFF; }

// A binary PGM (grey, maxval 255 or 65535) or PPM of a pattern.
inline void writePnm(const std::string& path, int w, int h, int channels, int maxval,
                     unsigned (*sample)(int x, int y, int c))
{
    std::ofstream out(path, std::ios::binary);
    out << (channels == 1 ? "P5\n" : "P6\n") << w << ' ' << h << '\n' << maxval << '\n';
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                unsigned v = sample(x, y, c);
                if (maxval > 255)
                    out.put(static_cast<char>(v >> 8));
                out.put(static_cast<char>(v & 255));
            }
}
