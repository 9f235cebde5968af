// Encapsulated PostScript on a US Letter page: the picture as hexadecimal
// image data, one bit, eight bits (grey or through the colour tables) or
// 24 bits. The data string holds one row of the depth, so that the last
// read ends with the data; a landscape picture is placed on the turned
// page and its box is the one drawn.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "output/rasterwriters.h"

namespace {

constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
// The fitted picture keeps a margin of half an inch at the sides (with a
// quarter inch more on the right) and a quarter inch at top and bottom.
constexpr double fitWidth = 522;
constexpr double fitHeight = 756;
constexpr double fitCentreWidth = 594;

std::string format(const char* pattern, double a, double b)
{
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

const char hexDigits[] = "0123456789ABCDEF";

class HexLines {
public:
    HexLines(ExportOutput* out, int perLine) : out_(out), perLine_(perLine) {}
    // An item (a pixel or a byte) begins: a full line is sent first.
    void beginItem()
    {
        if (items_ == perLine_)
            newLine();
        ++items_;
    }
    void put(unsigned char byte)
    {
        line_ += hexDigits[byte >> 4];
        line_ += hexDigits[byte & 15];
    }
    void endRow() { newLine(); }

private:
    void newLine()
    {
        line_ += '\n';
        exportPutText(out_, line_);
        line_.clear();
        items_ = 0;
    }
    ExportOutput* out_;
    int perLine_;
    int items_ = 0;
    std::string line_;
};

}  // namespace

EpsPlacement epsPlacement(int width, int height, int s, bool landscape)
{
    const double w = width, h = height;
    // A landscape picture is placed on the page turned by 90 degrees.
    const double across = landscape ? pageHeight : pageWidth;
    const double up = landscape ? pageWidth : pageHeight;
    const double fitAcross = landscape ? fitHeight : fitWidth;
    const double fitUp = landscape ? fitWidth : fitHeight;
    const double centreAcross = landscape ? pageHeight : fitCentreWidth;
    const double centreUp = landscape ? fitCentreWidth : pageHeight;
    EpsPlacement p{};
    if (s > 0) {
        double k = s / w;
        p.sizeX = w * k, p.sizeY = h * k;
        p.offsetX = (across - p.sizeX) / 2, p.offsetY = (up - p.sizeY) / 2;
    } else if (s < 0) {
        double k = std::min(fitAcross / w, fitUp / h);
        p.sizeX = w * k, p.sizeY = h * k;
        p.offsetX = (centreAcross - p.sizeX) / 2, p.offsetY = (centreUp - p.sizeY) / 2;
    } else {
        p.sizeX = w, p.sizeY = h;
    }
    double left = p.offsetX, bottom = p.offsetY, right = p.offsetX + p.sizeX, top = p.offsetY + p.sizeY;
    if (landscape) {
        // "612 0 translate 90 rotate" takes (u, v) to (612 - v, u).
        double l = pageWidth - top, r = pageWidth - bottom;
        bottom = left, top = right, left = l, right = r;
    }
    // The box holds every point drawn.
    p.box[0] = static_cast<int>(std::floor(left + 1e-9));
    p.box[1] = static_cast<int>(std::floor(bottom + 1e-9));
    p.box[2] = static_cast<int>(std::ceil(right - 1e-9));
    p.box[3] = static_cast<int>(std::ceil(top - 1e-9));
    return p;
}

void exportWriteEps(ExportOutput* out, const ExportImage& image)
{
    const int w = image.width, h = image.height, d = image.depth;
    const bool landscape = image.orientation != 0;
    const bool colour = d == 24 || (d == 8 && !image.grey);
    EpsPlacement p = epsPlacement(w, h, image.postScriptSize, landscape);
    const long rowBytes = d == 1 ? (w + 7L) / 8 : colour ? 3L * w : w;

    std::string head = "%!PS-Adobe-2.0 EPSF-2.0\n%%Creator: CORVANE CVI RHEXPORT raster file export\n";
    head += "%%Title: " + std::string(image.baseName ? image.baseName : "") + ".ps\n";
    head += "%%Pages: 1\n";
    head += "%%BoundingBox: " + std::to_string(p.box[0]) + " " + std::to_string(p.box[1]) + " " +
            std::to_string(p.box[2]) + " " + std::to_string(p.box[3]) + "\n";
    head += "%%EndComments\n%%EndProlog\n%%Page 1 1\n";
    head += "/picstr " + std::to_string(rowBytes) + " string def\n";
    head += "gsave\n";
    if (landscape)
        head += "612 0 translate\n90 rotate\n";
    head += format("%g %g translate\n", p.offsetX, p.offsetY);
    head += format("%g %g scale\n", p.sizeX, p.sizeY);
    head += std::to_string(w) + " " + std::to_string(h) + " " + (d == 1 ? "1" : "8") + "\n";
    head += "[ " + std::to_string(w) + " 0 0 -" + std::to_string(h) + " 0 " + std::to_string(h) + " ]\n";
    head += "{ currentfile picstr readhexstring pop }\n";
    head += colour ? "false 3\ncolorimage\n" : "image\n";
    exportPutText(out, head);

    for (int y = 0; y < h; ++y) {
        if (d == 24 || (d == 8 && colour)) {
            HexLines lines(out, d == 24 ? 12 : 13);
            for (int x = 0; x < w; ++x) {
                std::uint32_t v = image.pixel(image.source, x, y);
                lines.beginItem();
                if (d == 24) {
                    lines.put(static_cast<unsigned char>(v >> 16));
                    lines.put(static_cast<unsigned char>(v >> 8));
                    lines.put(static_cast<unsigned char>(v));
                } else {
                    unsigned i = v & 255;
                    lines.put(image.red[i]);
                    lines.put(image.green[i]);
                    lines.put(image.blue[i]);
                }
            }
            lines.endRow();
        } else if (d == 8) {
            HexLines lines(out, 36);
            for (int x = 0; x < w; ++x) {
                lines.beginItem();
                lines.put(static_cast<unsigned char>(image.pixel(image.source, x, y)));
            }
            lines.endRow();
        } else {
            HexLines lines(out, 36);
            for (int x = 0; x < w; x += 8) {
                unsigned char byte = 0;
                for (int b = 0; b < 8 && x + b < w; ++b)
                    if (image.pixel(image.source, x + b, y) & 1)
                        byte |= static_cast<unsigned char>(0x80 >> b);
                lines.beginItem();
                lines.put(byte);
            }
            lines.endRow();
        }
    }
    exportPutText(out, "\ngrestore\nshowpage\n%%Trailer\n");
}
