// A picture of the host's colours 1 to 7 and 30 (255, 128, 0) for the
// viewport, made by Pillow: an 8-bit shot of it is exact.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "install.h"

inline const std::array<std::array<int, 3>, 8> hostColours = {{{255, 0, 0},
                                                               {255, 255, 0},
                                                               {0, 255, 0},
                                                               {0, 255, 255},
                                                               {0, 0, 255},
                                                               {255, 0, 255},
                                                               {255, 255, 255},
                                                               {255, 128, 0}}};

// The colour of pixel (x, y) of the picture: stripes three pixels wide.
inline std::array<int, 3> hostColourAt(int x, int y) { return hostColours[static_cast<size_t>((x / 3 + y) % 8)]; }

// Writes the w x h picture into the work folder; its full path.
inline std::string writeHostColourPicture(const Install& install, const std::string& name, int w, int h)
{
    std::string path = (install.work() / name).string();
    std::string colours;
    for (const auto& c : hostColours)
        colours += "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "),";
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; c = [" + colours +
                          "]; im = Image.new('RGB', (" + std::to_string(w) + ", " + std::to_string(h) +
                          ")); px = im.load(); [px.__setitem__((x, y), c[(x // 3 + y) % 8]) for x in range(" +
                          std::to_string(w) + ") for y in range(" + std::to_string(h) + ")]; im.save(sys.argv[1])\" '" +
                          path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "Pillow must be installed";
    return path;
}
