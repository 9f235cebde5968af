// Pictures of known pixels for the image bridge's tests, written by Pillow
// at test time: pixel (x, y) of a w x h picture is knownPixel(x, y).
#pragma once

#include <array>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

inline std::array<int, 4> knownPixel(int x, int y)
{
    return {(x * 5 + y) % 256, (y * 7 + 3) % 256, (x * 3 + y * 11) % 256, 255};
}

// Writes the picture in the format Pillow gives the name's extension (or
// the one named); false when Pillow could not.
inline bool writeKnownPicture(const std::string& path, int w, int h, const char* format = nullptr)
{
    std::string save = format != nullptr ? "im.save(p, '" + std::string(format) + "')" : "im.save(p)";
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; p = sys.argv[1]; "
                          "im = Image.new('RGB', (" +
                          std::to_string(w) + ", " + std::to_string(h) +
                          ")); px = im.load(); "
                          "[px.__setitem__((x, y), ((x * 5 + y) % 256, (y * 7 + 3) % 256, (x * 3 + y * 11) % 256)) "
                          "for x in range(" +
                          std::to_string(w) + ") for y in range(" + std::to_string(h) + ")]; " + save + "\" '" + path +
                          "'";
    return std::system(command.c_str()) == 0;
}
