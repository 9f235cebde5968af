// REPLAY's argument form, the three readers and the painting they share.
// The readers go through the file's rows in its own order and hand each
// row, as red, green and blue bytes, to the painter, which places the rows
// of the chosen part into the viewport image buffer.
#include "output/replay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drawingdata/renderdata.h"
#include "output/outputstage.h"
#include "output/tiff.h"
#include "shell/callcontext.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/unavailable.h"

namespace {

constexpr int replayFunction = 104;
constexpr std::size_t longestName = 259;
constexpr int mostSide = 65535;
// Run-length pictures are unpacked in memory, at most this many bytes.
constexpr std::size_t mostUnpackedBytes = std::size_t(1) << 28;

// One request is shared by the whole flow. parseReplayArgs or validateReplayType fills it,
// replayShow picks the reader by its kind, canvasFor takes the image part from it, and probed
// writes the picture's size back. The screen position and size reach the readers as arguments
// instead, while the image part is read straight from here.
ReplayRequest request;

void refuse(int set, int number) { printAlert(msgFormat(set, number).c_str()); }
template <class A> void refuse(int set, int number, const A& a) { printAlert(msgFormat(set, number, a).c_str()); }

// Where the rows of the image part land.
struct Canvas {
    // Four bytes a pixel, top row first. The canvas does not own this memory: canvasFor takes it
    // from viewportImage() and show releases it, so the pointer is dead once show returns.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;     // of the buffer
    int originX = 0, originY = 0;  // buffer column and row from the bottom of the part's corner
    // Counted from the image's left column and bottom row. Once canvasFor has succeeded, the part
    // lies wholly inside the image.
    int partX = 0, partY = 0, partWidth = 0, partHeight = 0;
    unsigned char fourth = 0;
};

// Row r of the image, counted from its bottom row, as red, green, blue.
void paintRow(const Canvas& c, int imageRow, const unsigned char* rgb, int imageWidth)
{
    // Each call works out its target from the row number alone, so the readers may deliver rows in
    // any order, and rows outside the part are dropped here.
    int r = imageRow - c.partY;
    if (r < 0 || r >= c.partHeight)
        return;
    int fromBottom = c.originY + r;
    if (fromBottom < 0 || fromBottom >= c.height)
        return;
    // The buffer starts with its top row, while rows are counted from the bottom here. In a buffer
    // 480 high, fromBottom 0 lands in stored row 479 and fromBottom 479 in stored row 0.
    unsigned char* dst =
        c.pixels + 4 * static_cast<std::size_t>(c.height - 1 - fromBottom) * static_cast<std::size_t>(c.width);
    for (int k = 0; k < c.partWidth; ++k) {
        int sx = c.partX + k, dx = c.originX + k;
        // A part that reaches past the side of the image or the buffer loses only the columns
        // outside, and the rest of the row is still painted.
        if (sx < 0 || sx >= imageWidth || dx < 0 || dx >= c.width)
            continue;
        const unsigned char* s = rgb + 3 * sx;
        unsigned char* d = dst + 4 * dx;
        // The rows arrive as red, green, blue, and the buffer holds blue, green, red and the
        // fourth byte.
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = c.fourth;
    }
}

bool merging() { return drawingData.background.kind == backgroundMerge; }

// Sets up the canvas for an image of the size: the part and the buffer.
// False when the buffer cannot be had (message 73/29).
bool canvasFor(Canvas* c, int imageWidth, int imageHeight, int x, int y, int width, int height)
{
    const ReplayRequest& q = request;
    // A negative offset stands for 0, and one past the edge is pulled back to it. That leaves a
    // part of no width or height, which is refused below with 73/27.
    c->partX = q.imageX >= 0 ? std::min(q.imageX, imageWidth) : 0;
    c->partY = q.imageY >= 0 ? std::min(q.imageY, imageHeight) : 0;
    int partW = q.imageWidth >= 0 ? q.imageWidth : imageWidth;
    int partH = q.imageHeight >= 0 ? q.imageHeight : imageHeight;
    // The part is cut first to what the image has beyond the offset, then to what the caller has
    // room for. With an image 640 wide, imageX 600 and no imageWidth, 640 becomes 40, and a screen
    // width of 25 makes it 25.
    partW = std::min(partW, imageWidth - c->partX);
    partH = std::min(partH, imageHeight - c->partY);
    c->partWidth = std::min(width, partW);
    c->partHeight = std::min(height, partH);
    if (c->partWidth <= 0 || c->partHeight <= 0) {
        refuse(73, 27);
        return false;
    }
    const ViewportOutputState& v = viewportOutputState();
    // When merging, the buffer holds just the part, painted from its corner, and show hands the
    // position to displayImage. Otherwise the buffer covers the whole viewport and the position is
    // applied while painting, through originX and originY.
    if (merging()) {
        c->width = c->partWidth;
        c->height = c->partHeight;
        c->originX = c->originY = 0;
        c->fourth = 255;
    } else {
        c->width = v.width;
        c->height = v.height;
        c->originX = x;
        c->originY = y;
        c->fourth = 0;
    }
    if (c->width <= 0 || c->height <= 0 ||
        allocViewportImage(static_cast<std::size_t>(c->width) * static_cast<std::size_t>(c->height)) != 0) {
        refuse(73, 29);
        return false;
    }
    c->pixels = viewportImage();
    return true;
}

// Call this once, after canvasFor has returned true and the rows are painted. It also frees the
// viewport image, so a reader that gives up after canvasFor has to free it itself, as replayTiff
// does on a failed read.
void show(const Canvas& c, int x, int y)
{
    // The merge branch passes the row of the part's top edge, counted from the bottom: y 10 with
    // 100 rows gives 109.
    const ViewportOutputState& v = viewportOutputState();
    if (merging())
        displayImage(v.viewportNumber, x, y + c.partHeight - 1, c.partWidth, c.partHeight, c.pixels, 1);
    else
        displayImage(v.viewportNumber, 0, v.topRow, v.width, v.height, c.pixels, 0);
    freeViewportImage();
}

// The whole file, read once: every reader checks its offsets against it.
bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bytes->clear();
    unsigned char buf[65536];
    std::size_t n;
    // fread gives 0 both at the end of the file and on an error, so ferror has to tell them apart,
    // and before fclose ends the stream. On an error the bytes read so far stay in the vector, but
    // the answer is false.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes->insert(bytes->end(), buf, buf + n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// Neither reader of numbers checks its offset: the caller must already know that the two or four
// bytes are there. The low byte comes first, so 0x80 0x02 gives 640.
unsigned le16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at)
{
    // The top byte is widened to unsigned before the shift, because a byte of 128 or more shifted
    // by 24 does not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// In probe mode this stores the size and tells the reader to stop with success. The readers ask
// after their header checks and before canvasFor, so a probe leaves the viewport image alone.
bool probed(int width, int height)
{
    if (!request.probe)
        return false;
    request.probedWidth = width;
    request.probedHeight = height;
    return true;
}

}  // namespace

ReplayRequest& replayRequest() { return request; }

int replayEntry(tvResbuf* args)
{
    // A probe flag left set would make the reader answer 1 without painting, and the command would
    // then return T with nothing shown.
    request.probe = false;
    outputViewportInfo();
    if (args == nullptr)
        return functionNotAvailable(replayFunction);  // the dialog comes with the REPLAY dialog
    int count = 0;
    for (const tvResbuf* a = args; a != nullptr; a = a->next)
        ++count;
    // Either name and type, or those two with x, y, width and height. parseReplayArgs relies on
    // this count: it follows the next pointers without testing them, apart from the one after the
    // type.
    if (count != 2 && count != 6) {
        msgPrint(73, 1);
        return TV_NIL;
    }
    if (parseReplayArgs(args) == 0)
        return TV_NIL;
    // T only when the picture was shown.
    return replayShow() ? TV_T : TV_NIL;
}

// Gives 1 when the request is ready and 0 after a message. The name and kind are stored as soon as
// both are good, but the screen position and size only once the last argument has passed, so until
// then the whole-viewport defaults stand.
int parseReplayArgs(const tvResbuf* a)
{
    const ViewportOutputState& v = viewportOutputState();
    request.imageX = request.imageY = request.imageWidth = request.imageHeight = -1;
    request.screenX = request.screenY = 0;
    request.partWidth = v.width;
    request.partHeight = v.height;
    if (a->code != TVT_STR || a->value.text == nullptr) {
        msgPrint(73, 4);
        return 0;
    }
    std::string name = a->value.text;
    if (!name.empty() && name[0] == '.') {
        msgPrint(73, 24);
        return 0;
    }
    // Only a dot after the last separator starts an extension. "plan.v2.tga" becomes "plan.v2",
    // while "pics.old/plan" stays whole because its dot belongs to the directory.
    std::size_t dot = name.find_last_of('.');
    std::size_t slash = name.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    if (name.empty()) {
        msgPrint(73, 25);
        return 0;
    }
    if (name.size() > longestName) {
        msgPrint(73, 28);
        return 0;
    }
    a = a->next;
    if (a->code != TVT_STR || a->value.text == nullptr) {
        msgPrint(73, 6);
        return 0;
    }
    // Three letters decide, in either case, so "TIFF" and "tif" both select the TIFF reader. A
    // shorter text matches none of the three.
    std::string type;
    for (const char* t = a->value.text; *t && type.size() < 3; ++t)
        type += static_cast<char>(std::tolower(static_cast<unsigned char>(*t)));
    int kind = type == "tga" ? replayKindTga : type == "tif" ? replayKindTiff : type == "bmp" ? replayKindBmp : 0;
    if (kind == 0) {
        msgPrint(73, 5);
        return 0;
    }
    request.name = name;
    request.kind = kind;
    a = a->next;
    if (a == nullptr)
        return 1;
    // Accepts both integer kinds a list can carry. For anything else, a real number included, it
    // answers false and leaves the value as it was.
    auto integer = [](const tvResbuf* item, long* value) {
        if (item->code == TVT_SHORT)
            *value = item->value.i16;
        else if (item->code == TVT_LONG)
            *value = static_cast<long>(item->value.i64);
        else
            return false;
        return true;
    };
    long x = 0, y = 0, w = 0, h = 0;
    if (a->code != TVT_NIL) {
        if (!integer(a, &x)) {
            msgPrint(73, 8);
            return 0;
        }
        // The far edge itself is accepted. With a viewport 800 wide, x 800 leaves a width of 0,
        // which replayShow later refuses with 73/27.
        if (x < 0 || x > v.width) {
            msgPrint(73, 7);
            return 0;
        }
    }
    a = a->next;
    if (a->code != TVT_NIL) {
        if (!integer(a, &y)) {
            msgPrint(73, 10);
            return 0;
        }
        if (y < 0 || y > v.height) {
            msgPrint(73, 9);
            return 0;
        }
    }
    a = a->next;
    // The room left beside x is both the default for nil and the upper limit. With a viewport 800
    // wide and x 300, a width of 600 is reported and cut to 500, while 200 is kept; too large a
    // width is not an error.
    w = v.width - x;
    if (a->code != TVT_NIL) {
        long given = 0;
        if (!integer(a, &given)) {
            msgPrint(73, 19);
            return 0;
        }
        if (given < 0) {
            msgPrint(73, 11);
            return 0;
        }
        if (given > w)
            msgPrint(73, 20, static_cast<int>(w));
        else
            w = given;
    }
    a = a->next;
    // The height follows the same rule, measured upwards from y.
    h = v.height - y;
    if (a->code != TVT_NIL) {
        long given = 0;
        if (!integer(a, &given)) {
            msgPrint(73, 21);
            return 0;
        }
        if (given < 0) {
            msgPrint(73, 12);
            return 0;
        }
        if (given > h)
            msgPrint(73, 22, static_cast<int>(h));
        else
            h = given;
    }
    request.screenX = static_cast<int>(x);
    request.screenY = static_cast<int>(y);
    request.partWidth = static_cast<int>(w);
    request.partHeight = static_cast<int>(h);
    return 1;
}

// Fills the request without messages or range checks. A type that is null or unknown leaves the
// earlier kind in place, and the image part and the probe flag are not touched. The name is stored
// as given, and the readers append their extension to it.
void validateReplayType(const char* name, const char* type, int x, int y, int width, int height)
{
    request.name = name ? name : "";
    std::string t;
    for (const char* c = type ? type : ""; *c && t.size() < 3; ++c)
        t += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (t == "tga")
        request.kind = replayKindTga;
    else if (t == "tif")
        request.kind = replayKindTiff;
    else if (t == "bmp")
        request.kind = replayKindBmp;
    request.screenX = x;
    request.screenY = y;
    request.partWidth = width;
    request.partHeight = height;
}

int replayShow()
{
    int shown = 0;
    const ReplayRequest& q = request;
    if (q.partWidth > 0 && q.partHeight > 0 && !q.name.empty()) {
        switch (q.kind) {
        case replayKindTga: shown = replayTga(q.name, q.screenX, q.screenY, q.partWidth, q.partHeight); break;
        case replayKindTiff: shown = replayTiff(q.name, q.screenX, q.screenY, q.partWidth, q.partHeight); break;
        case replayKindBmp: shown = replayBmp(q.name, q.screenX, q.screenY, q.partWidth, q.partHeight); break;
        default: break;
        }
    } else {
        msgPrint(73, 27);
    }
    // The readers receive this very string by reference, so it may be cleared only after they
    // return. Another call without a new name then ends in message 73/27 instead of showing the
    // old picture again.
    request.name.clear();
    return shown > 0 ? 1 : 0;
}

int replayBmp(const std::string& name, int x, int y, int width, int height)
{
    const std::string path = name + ".bmp";
    std::vector<unsigned char> f;
    if (!readWholeFile(path, &f)) {
        refuse(76, 1, path);
        return 0;
    }
    constexpr std::size_t fileHeader = 14;
    // At least 54 bytes must be there, which covers the fixed offsets read below, the last of them
    // ending at byte 49. It also keeps the subtraction in the infoSize check from wrapping.
    if (f.size() < fileHeader + 40 || f[0] != 'B' || f[1] != 'M') {
        refuse(76, 2, path);
        return 0;
    }
    const std::uint32_t dataAt = le32(f, 10), infoSize = le32(f, 14);
    const std::int32_t w = static_cast<std::int32_t>(le32(f, 18)), hStored = static_cast<std::int32_t>(le32(f, 22));
    const unsigned bits = le16(f, 28);
    const std::uint32_t compression = le32(f, 30), used = le32(f, 46);
    if (infoSize < 40 || infoSize > f.size() - fileHeader) {
        refuse(76, 2, path);
        return 0;
    }
    if (compression != 0) {
        refuse(76, 3, path);
        return 0;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        refuse(76, 4, static_cast<int>(bits));
        return 0;
    }
    // A negative height stores the top row first.
    const bool topDown = hStored < 0;
    const long h = topDown ? -static_cast<long>(hStored) : hStored;
    if (w <= 0 || w > mostSide || h <= 0 || h > mostSide) {
        refuse(76, 5, path);
        return 0;
    }
    // Stored rows are padded to a multiple of four bytes. Five pixels of 24 bits need 15 bytes and
    // take 16: (120 + 31) / 32 is 4, times 4.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
    // Dividing the bytes that remain, rather than multiplying height by row size, cannot overflow.
    // The width is at least 1 here, so rowBytes is at least 4 and the division is sound.
    if (dataAt > f.size() || (f.size() - dataAt) / rowBytes < static_cast<std::size_t>(h)) {
        refuse(76, 6, path);
        return 0;
    }
    std::uint32_t colours = 0;
    std::vector<unsigned char> table;
    if (bits <= 8) {
        // A count of 0, or one too large for the depth, means the full table: at 4 bits, 0 gives
        // 16 colours and 10 gives 10. The count is then cut to the four-byte entries that fit
        // between the info header and the pixels, which also keeps the copy inside the file.
        colours = used != 0 && used < (1u << bits) ? used : 1u << bits;
        std::size_t at = fileHeader + infoSize;
        std::size_t room = dataAt > at ? (dataAt - at) / 4 : 0;
        colours = static_cast<std::uint32_t>(std::min<std::size_t>(colours, room));
        table.assign(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + 4 * colours));
    }
    if (probed(w, static_cast<int>(h)))
        return 1;
    Canvas c;
    if (!canvasFor(&c, w, static_cast<int>(h), x, y, width, height))
        return 0;
    std::vector<unsigned char> rgb(3 * static_cast<std::size_t>(w));
    for (long k = 0; k < h; ++k) {
        int imageRow = static_cast<int>(topDown ? h - 1 - k : k);
        // paintRow would drop these rows anyway; skipping them here saves decoding them.
        if (imageRow < c.partY || imageRow >= c.partY + c.partHeight)
            continue;
        const unsigned char* row = f.data() + dataAt + static_cast<std::size_t>(k) * rowBytes;
        for (int px = 0; px < w; ++px) {
            unsigned char* d = rgb.data() + 3 * px;
            if (bits >= 24) {
                const unsigned char* s = row + px * (bits / 8);
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
                continue;
            }
            // Packed pixels start at the high end of the byte. At 4 bits, pixel 0 is the upper
            // half and pixel 1 the lower; at 1 bit, pixel 10 is in byte 1, shifted down by 5.
            unsigned index = bits == 8   ? row[px]
                             : bits == 4 ? (row[px >> 1] >> (px & 1 ? 0 : 4)) & 15
                                         : (row[px >> 3] >> (7 - (px & 7))) & 1;
            // An index past the table shows black.
            if (index < colours) {
                const unsigned char* e = table.data() + 4 * index;
                d[0] = e[2], d[1] = e[1], d[2] = e[0];
            } else {
                d[0] = d[1] = d[2] = 0;
            }
        }
        paintRow(c, imageRow, rgb.data(), w);
    }
    show(c, x, y);
    return 1;
}

int replayTga(const std::string& name, int x, int y, int width, int height)
{
    const std::string path = name + ".tga";
    std::vector<unsigned char> f;
    // Every use of this comes before canvasFor, so there is no viewport image to free. A use
    // further down would have to free it first.
    auto fail = [&](int number) {
        outputFinish(0);
        refuse(74, number, path);
        return 0;
    };
    if (!readWholeFile(path, &f)) {
        outputFinish(0);
        refuse(74, 1, path);
        return 0;
    }
    constexpr std::size_t header = 18;
    if (f.size() < header)
        return fail(4);
    const unsigned idLength = f[0], mapType = f[1], type = f[2];
    const unsigned mapFirst = le16(f, 3), mapLength = le16(f, 5), mapBits = f[7];
    const int w = static_cast<int>(le16(f, 12)), h = static_cast<int>(le16(f, 14));
    const unsigned bits = f[16], descriptor = f[17];
    const bool mapped = type == 1 || type == 9, grey = type == 3 || type == 11;
    const bool packed = type >= 9;
    if (mapType > 1 || !(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11))
        return fail(3);
    if (mapped && (mapType != 1 || bits != 8))
        return fail(3);
    if (grey && bits != 8)
        return fail(3);
    if (!mapped && !grey && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return fail(3);
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return fail(3);
    if (w == 0 || h == 0)
        return fail(5);
    std::size_t at = header + idLength;
    // The colour map, three bytes an entry.
    std::vector<unsigned char> map;
    // A map is read whenever the file has one, even if the pixels do not use it, because the loop
    // also moves the offset on to the pixel data.
    if (mapType == 1) {
        const std::size_t entryBytes = (mapBits + 7) / 8;
        if (at > f.size() || (f.size() - at) / entryBytes < mapLength)
            return fail(4);
        for (unsigned i = 0; i < mapLength; ++i, at += entryBytes) {
            const unsigned char* e = f.data() + at;
            if (entryBytes == 2) {
                unsigned v = e[0] | e[1] << 8;
                // Scales five bits to eight so that the ends meet: 0 stays 0, 16 becomes 131 and
                // 31 becomes 255.
                map.push_back(static_cast<unsigned char>((v >> 10 & 31) * 255 / 31));
                map.push_back(static_cast<unsigned char>((v >> 5 & 31) * 255 / 31));
                map.push_back(static_cast<unsigned char>((v & 31) * 255 / 31));
            } else {
                map.push_back(e[2]), map.push_back(e[1]), map.push_back(e[0]);
            }
        }
    }
    const std::size_t pixelBytes = (bits + 7) / 8;
    const std::size_t imageBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * pixelBytes;
    if (probed(w, h))
        return 1;
    std::vector<unsigned char> unpacked;
    const unsigned char* pixels;
    if (packed) {
        // The header alone sets this size, so it is limited before memory is taken. A picture of
        // 8192 by 8192 at four bytes a pixel comes to exactly the limit and passes.
        if (imageBytes > mostUnpackedBytes)
            return fail(5);
        unpacked.resize(imageBytes);
        std::size_t out = 0;
        while (out < imageBytes) {
            if (at >= f.size())
                return fail(4);
            unsigned packet = f[at++];
            // The low seven bits hold the count less one, and the high bit marks a run. 0x83
            // repeats the next pixel four times; 0x03 is followed by four separate pixels. The
            // picture is unpacked as one stream, so a packet may cross the end of a row.
            std::size_t n = (packet & 127) + 1;
            // A last packet that claims more pixels than remain is cut, so writing stops at the
            // end of the buffer. A packet of separate pixels must still be in the file at its full
            // length.
            std::size_t bytes = std::min(n * pixelBytes, imageBytes - out);
            if (packet & 128) {
                if (f.size() - at < pixelBytes)
                    return fail(4);
                for (std::size_t k = 0; k < bytes; ++k)
                    unpacked[out + k] = f[at + k % pixelBytes];
                at += pixelBytes;
            } else {
                if (f.size() - at < n * pixelBytes)
                    return fail(4);
                std::memcpy(unpacked.data() + out, f.data() + at, bytes);
                at += n * pixelBytes;
            }
            out += bytes;
        }
        pixels = unpacked.data();
    } else {
        if (at > f.size() || f.size() - at < imageBytes)
            return fail(4);
        // Unpacked pictures are read in place, so the file's bytes have to stay unchanged until
        // the last row is painted.
        pixels = f.data() + at;
    }
    Canvas c;
    if (!canvasFor(&c, w, h, x, y, width, height))
        return 0;
    const int interleave = static_cast<int>(descriptor >> 6 & 3);
    const bool topLeft = (descriptor & 0x20) != 0, rightToLeft = (descriptor & 0x10) != 0;
    // Interleaved files store every second or fourth row first, then go back for the others. With
    // five rows and step 2, the stored rows 0 to 4 are the picture's rows 0, 2, 4, 1, 3.
    const int step = interleave == 1 ? 2 : interleave == 2 ? 4 : 1;
    std::vector<unsigned char> rgb(3 * static_cast<std::size_t>(w));
    int fileRow = 0;
    for (int phase = 0; phase < step; ++phase) {
        // fileRow moves on in the loop header, so a row skipped by the continue below still counts
        // as stored and the later ones keep their place.
        for (int r = phase; r < h; r += step, ++fileRow) {
            // r counts the picture's rows from the first stored line.
            int imageRow = topLeft ? h - 1 - r : r;
            if (imageRow < c.partY || imageRow >= c.partY + c.partHeight)
                continue;
            const unsigned char* row = pixels + static_cast<std::size_t>(fileRow) * w * pixelBytes;
            for (int px = 0; px < w; ++px) {
                const unsigned char* s = row + (rightToLeft ? w - 1 - px : px) * pixelBytes;
                unsigned char* d = rgb.data() + 3 * px;
                if (mapped) {
                    // An index outside the map shows black.
                    unsigned i = s[0];
                    // The map may begin above index 0: with mapFirst 16 and mapLength 16, index 20
                    // is entry 4. The first comparison keeps the unsigned subtraction from
                    // wrapping.
                    if (i >= mapFirst && i - mapFirst < mapLength) {
                        const unsigned char* e = map.data() + 3 * (i - mapFirst);
                        d[0] = e[0], d[1] = e[1], d[2] = e[2];
                    } else {
                        d[0] = d[1] = d[2] = 0;
                    }
                } else if (grey) {
                    d[0] = d[1] = d[2] = s[0];
                } else if (pixelBytes == 2) {
                    unsigned v = s[0] | s[1] << 8;
                    d[0] = static_cast<unsigned char>((v >> 10 & 31) * 255 / 31);
                    d[1] = static_cast<unsigned char>((v >> 5 & 31) * 255 / 31);
                    d[2] = static_cast<unsigned char>((v & 31) * 255 / 31);
                } else {
                    d[0] = s[2], d[1] = s[1], d[2] = s[0];
                }
            }
            paintRow(c, imageRow, rgb.data(), w);
        }
    }
    show(c, x, y);
    return 1;
}

int replayTiff(const std::string& name, int x, int y, int width, int height)
{
    using namespace tiff;
    const std::string path = name + ".tif";
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) {
        refuse(75, 11, path);
        return 0;
    }
    std::uint32_t w = 0, h = 0;
    // These values stand when the file lacks the tag, since TIFFGetField then leaves the variable
    // alone.
    std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) == 0)
        photometric = samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planar);
    auto close = [&](int number) {
        TIFFClose(t);
        refuse(75, number, path);
        return 0;
    };
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
        return close(12);
    if (samples != 1 && samples != 3 && samples != 4)
        return close(14);
    if (bits == 16 && photometric != PHOTOMETRIC_RGB)
        return close(18);
    // Grey and palette pictures have one sample, colour ones three or four.
    if (photometric > PHOTOMETRIC_PALETTE || (photometric == PHOTOMETRIC_RGB) != (samples >= 3) ||
        (photometric == PHOTOMETRIC_RGB && bits < 8))
        return close(19);
    // The tables belong to the open TIFF, so it must not be closed before the last row has been
    // converted.
    const std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (photometric == PHOTOMETRIC_PALETTE && TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue) == 0)
        return close(22);
    if (probed(static_cast<int>(w), static_cast<int>(h))) {
        TIFFClose(t);
        return 1;
    }
    Canvas c;
    if (!canvasFor(&c, static_cast<int>(w), static_cast<int>(h), x, y, width, height)) {
        TIFFClose(t);
        return 0;
    }
    const std::uint32_t entries = 1u << bits;
    // Some files keep 8-bit values in the 16-bit colour map. If no entry reaches 256 the values
    // are used as they are; otherwise the high byte is taken, so 0xFF00 shows as 255.
    bool eightBitMap = true;
    if (red)
        for (std::uint32_t i = 0; i < entries && eightBitMap; ++i)
            eightBitMap = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    // With separate planes each sample has its own scanline, and raw holds them one after another,
    // line bytes apart. With a single sample the two layouts are the same.
    const bool separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    const std::size_t line = static_cast<std::size_t>(TIFFScanlineSize(t));
    std::vector<unsigned char> raw(line * (separate ? samples : 1));
    std::vector<unsigned char> rgb(3 * static_cast<std::size_t>(w));
    const unsigned top = (1u << bits) - 1;
    // The rows run from the top: those above the part are read and dropped.
    const std::uint32_t firstRow = h - static_cast<std::uint32_t>(c.partY + c.partHeight);
    const std::uint32_t lastRow = h - 1 - static_cast<std::uint32_t>(c.partY);
    for (std::uint32_t row = 0; row <= lastRow; ++row) {
        bool read = true;
        for (int s = 0; s < (separate ? samples : 1) && read; ++s)
            read = TIFFReadScanline(t, raw.data() + s * line, row, s) == 1;
        if (!read) {
            // show will not be reached, so the image canvasFor allocated is let go here; close
            // only deals with the file and the message.
            freeViewportImage();
            return close(6);
        }
        if (row < firstRow)
            continue;
        for (std::uint32_t px = 0; px < w; ++px) {
            unsigned char* d = rgb.data() + 3 * px;
            if (photometric == PHOTOMETRIC_RGB) {
                for (int k = 0; k < 3; ++k) {
                    // In the mixed layout a fourth sample is stepped over: at 8 bits with four
                    // samples, the green of pixel 2 is at byte 9.
                    std::size_t at = separate ? k * line + px * (bits / 8) : (px * samples + k) * (bits / 8);
                    // Of 16-bit samples the high byte is shown.
                    d[k] = bits == 16 ? static_cast<unsigned char>((raw[at] | raw[at + 1] << 8) >> 8) : raw[at];
                }
                continue;
            }
            // Small samples are packed from the high end. At 4 bits, pixel 3 starts at bit 12,
            // which is byte 1 with a shift of 0, its lower half.
            unsigned v = bits == 8 ? raw[px] : (raw[px * bits / 8] >> (8 - bits - (px * bits) % 8)) & top;
            if (photometric == PHOTOMETRIC_PALETTE) {
                auto component = [&](const std::uint16_t* table) {
                    return static_cast<unsigned char>(eightBitMap ? table[v] : table[v] >> 8);
                };
                d[0] = component(red), d[1] = component(green), d[2] = component(blue);
            } else {
                // Stretches the sample to the full range: at 2 bits, 2 of 3 gives 170, or 85 where
                // 0 means white.
                unsigned g = v * 255 / top;
                if (photometric == PHOTOMETRIC_MINISWHITE)
                    g = 255 - g;
                d[0] = d[1] = d[2] = static_cast<unsigned char>(g);
            }
        }
        paintRow(c, static_cast<int>(h - 1 - row), rgb.data(), static_cast<int>(w));
    }
    TIFFClose(t);
    show(c, x, y);
    return 1;
}
