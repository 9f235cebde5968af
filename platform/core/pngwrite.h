// PNG files the host writes for a person to look at (dialog image tiles,
// viewport pictures, the images a module shows): 8-bit red, green, blue,
// made in memory and written whole.
#pragma once

#include <functional>
#include <string>

namespace tvplat {

// Writes a width x height picture whose rows the callback fills (3 bytes
// a pixel, red first; row 0 the top). False with the reason.
bool writeRgbPng(const std::string& path, int width, int height,
                 const std::function<void(int y, unsigned char* row)>& fillRow, std::string* error);

}  // namespace tvplat
